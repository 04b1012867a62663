// The status poll of one node's 48 interfaces (each a bridge port with
// 802.1x; the node's read-ahead, then each interface's poll) over the
// loopback snmpd that serves interface states and the whole ifTable from
// a table, beside net-snmp's `snmpbulkwalk -Cr50` of that ifTable on the
// same agent as a user runs it (one process per walk). The repetitions
// run interleaved; the summary prints the median time of one node poll
// and of one walk and their ratio against the goal, and beside them the
// poll's own requests sent bare, which show what of the poll's time is the
// agent's, and the same objects in three GETs an interface.
#include "interface-poll-bench.h"

#include "bench-median-reporter.h"
#include "bench-snmp-agent.h"

#include <ovcore-classes-interface.h>
#include <ovcore-events-event.h>
#include <ovcore-kernel-ndd.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects-insert.h>

#include <benchmark/benchmark.h>
#include <ovsnmp-request.h>
#include <ovsrvflags.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int INTERFACES = 48;
const uint32_t FIRST_IF_INDEX = 101;
const int POLLS_PER_RUN = 5;
const int REPETITIONS = 9;
const double GOAL = 2.0;

bool NeedAgent(benchmark::State &state)
{
   if (TheAgent().statusPort != 0)
      return true;
   state.SkipWithError("no interface status snmpd could be started (scripts/snmpd-test-server.sh)");
   return false;
}

// The ifTable row of a port (ifAdminStatus and ifOperStatus up) in the
// table's "<OID> <type> <value>" lines: all 22 columns, as a switch has them.
void WriteIfTableRow(std::ofstream &out, int port)
{
   std::string index = std::to_string(FIRST_IF_INDEX + port);
   char mac[32];
   snprintf(mac, sizeof(mac), "00 16 3e 00 00 %02x", port + 1);
   const std::pair<int, std::string> columns[] = {{1, "integer " + index}, {2, "string port-" + std::to_string(port + 1)},
                                                  {3, "integer 6"},        {4, "integer 1500"},
                                                  {5, "gauge 4294967295"}, {6, std::string("octet ") + mac},
                                                  {7, "integer 1"},        {8, "integer 1"},
                                                  {9, "timeticks 0"},      {10, "counter 123456789"},
                                                  {11, "counter 654321"},  {12, "counter 4321"},
                                                  {13, "counter 0"},       {14, "counter 0"},
                                                  {15, "counter 0"},       {16, "counter 987654321"},
                                                  {17, "counter 765432"},  {18, "counter 5432"},
                                                  {19, "counter 0"},       {20, "counter 0"},
                                                  {21, "gauge 0"},         {22, "objectid .0.0"}};
   for (const auto &[column, value] : columns)
      out << ".1.3.6.1.2.1.2.2.1." << column << "." << index << " " << value << "\n";
}

// Every port up at 10 Gbit/s, forwarding and authenticated; the whole
// ifTable of the 48 ports, which the walk reads.
bool WriteStatusTable()
{
   std::string next = TheAgent().statusTable + ".next";
   std::ofstream out(next);
   for (int i = 0; i < INTERFACES; i++)
   {
      std::string index = std::to_string(FIRST_IF_INDEX + i), port = std::to_string(i + 1);
      WriteIfTableRow(out, i);
      out << ".1.3.6.1.2.1.31.1.1.1.15." << index << " gauge 10000\n"
          << ".1.3.6.1.2.1.17.2.15.1.3." << port << " integer 5\n"
          << ".1.0.8802.1.1.1.1.2.1.1.1." << index << " integer 5\n"
          << ".1.0.8802.1.1.1.1.2.1.1.2." << index << " integer 6\n";
   }
   out.close();
   return out.good() && rename(next.c_str(), TheAgent().statusTable.c_str()) == 0;
}

struct PolledNode
{
   std::shared_ptr<Node> node;
   std::vector<std::shared_ptr<Interface>> interfaces;
};

PolledNode MakeNode()
{
   PolledNode polled;
   polled.node = std::make_shared<Node>(L"switch", InetAddress::LOOPBACK, 0);
   polled.node->setCapabilities(NC_IS_SNMP | NC_IS_BRIDGE | NC_IS_8021X);
   polled.node->setDriver(FindDriverByName(nullptr));
   NetObjInsert(polled.node, true, false);
   for (int i = 0; i < INTERFACES; i++)
   {
      std::wstring name = L"port-" + std::to_wstring(i + 1);
      InetAddressList addresses;
      addresses.add(InetAddress::parse((L"10.60.0." + std::to_wstring(i + 1)).c_str()));
      auto iface = std::make_shared<Interface>(name.c_str(), name.c_str(), nullptr, FIRST_IF_INDEX + i, addresses, 6, 0);
      NetObjInsert(iface, true, false);
      NetObj::linkObjects(polled.node, iface);
      iface->setPhysicalPort(InterfacePhysicalLocation{0, 1, 0, static_cast<uint32_t>(i + 1)});
      iface->setBridgePortNumber(i + 1);
      polled.interfaces.push_back(iface);
   }
   return polled;
}

void NodeStatusPoll(benchmark::State &state)
{
   if (!NeedAgent(state))
      return;
   if (!WriteStatusTable())
   {
      state.SkipWithError("cannot write the interface status table");
      return;
   }
   SetServerFlag(AF_ENABLE_8021X_STATUS_POLL);
   // No database: per-object data tables are off.
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   static PolledNode polled = MakeNode();
   SNMP_UDPTransport transport;
   transport.createUDPTransport(InetAddress::LOOPBACK, TheAgent().statusPort);
   transport.setSnmpVersion(SNMP_VERSION_2C);
   transport.setSecurityContext(new SNMP_SecurityContext("public"));
   ObjectQueue<Event> events(64, Ownership::True);
   std::vector<std::shared_ptr<NetObj>> children(polled.interfaces.begin(), polled.interfaces.end());
   for (auto _ : state)
   {
      polled.node->readInterfaceStatesAhead(&transport, children, false);
      for (const std::shared_ptr<Interface> &iface : polled.interfaces)
         iface->statusPoll(nullptr, 0, &events, nullptr, &transport, 0, false);
      events.clear();
   }
   if (polled.interfaces[0]->getStatus() != STATUS_NORMAL)
      state.SkipWithError("the interfaces did not come up");
}

// The objects of each interface's status poll (states with ifHighSpeed,
// spanning tree, 802.1x), in the GETs one interface's poll sends when
// nothing was read ahead.
std::vector<std::vector<SNMP_ObjectId>> PerInterfaceRequests()
{
   std::vector<std::vector<SNMP_ObjectId>> requests;
   for (int i = 0; i < INTERFACES; i++)
   {
      uint32_t ifIndex = FIRST_IF_INDEX + i, port = i + 1;
      requests.push_back({SNMP_ObjectId{1, 3, 6, 1, 2, 1, 2, 2, 1, 7, ifIndex}, SNMP_ObjectId{1, 3, 6, 1, 2, 1, 2, 2, 1, 8, ifIndex},
                          SNMP_ObjectId{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 15, ifIndex}});
      requests.push_back({SNMP_ObjectId{1, 3, 6, 1, 2, 1, 17, 2, 15, 1, 3, port}});
      requests.push_back(
          {SNMP_ObjectId{1, 0, 8802, 1, 1, 1, 1, 2, 1, 1, 1, ifIndex}, SNMP_ObjectId{1, 0, 8802, 1, 1, 1, 1, 2, 1, 1, 2, ifIndex}});
   }
   return requests;
}

// The same objects in the node poll's read-ahead GETs of 32.
std::vector<std::vector<SNMP_ObjectId>> ReadAheadRequests()
{
   std::vector<std::vector<SNMP_ObjectId>> requests(1);
   for (const std::vector<SNMP_ObjectId> &objects : PerInterfaceRequests())
      for (const SNMP_ObjectId &object : objects)
      {
         if (requests.back().size() == 32)
            requests.emplace_back();
         requests.back().push_back(object);
      }
   return requests;
}

// The poll's GETs sent bare: what the agent alone takes.
void SendBare(benchmark::State &state, const std::vector<std::vector<SNMP_ObjectId>> &requests)
{
   if (!NeedAgent(state) || !WriteStatusTable())
      return;
   SNMP_UDPTransport transport;
   transport.createUDPTransport(InetAddress::LOOPBACK, TheAgent().statusPort);
   transport.setSnmpVersion(SNMP_VERSION_2C);
   transport.setSecurityContext(new SNMP_SecurityContext("public"));
   for (auto _ : state)
   {
      for (const std::vector<SNMP_ObjectId> &oids : requests)
      {
         SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), SNMP_VERSION_2C);
         for (const SNMP_ObjectId &oid : oids)
            request.bindVariable(new SNMP_Variable(oid));
         SNMP_PDU *response = nullptr;
         if (transport.doRequest(&request, &response) != SNMP_ERR_SUCCESS)
         {
            state.SkipWithError("request failed");
            return;
         }
         delete response;
      }
   }
}

void BareRequests(benchmark::State &state)
{
   SendBare(state, ReadAheadRequests());
}

void BarePerInterfaceRequests(benchmark::State &state)
{
   SendBare(state, PerInterfaceRequests());
}

void SnmpBulkWalk(benchmark::State &state)
{
   if (!NeedAgent(state))
      return;
   std::string command = "snmpbulkwalk -m '' -On -Oq -Cr50 -v2c -c public 127.0.0.1:" + std::to_string(TheAgent().statusPort) +
                         " .1.3.6.1.2.1.2.2 >/dev/null 2>&1";
   for (auto _ : state)
   {
      if (system(command.c_str()) != 0)
      {
         state.SkipWithError("snmpbulkwalk failed");
         return;
      }
   }
}

void PrintRatios(const MedianTimeReporter &reporter)
{
   double ours = reporter.median("poll/interfaces"), bare = reporter.median("poll/bare-requests");
   double perInterface = reporter.median("poll/bare-per-interface-requests");
   double peer = reporter.median("poll/snmpbulkwalk");
   if (ours <= 0 || bare <= 0 || perInterface <= 0 || peer <= 0)
      return;
   double ratio = ours / peer;
   printf("Status poll of %d interfaces against snmpbulkwalk of ifTable:\n  poll %.2f ms  snmpbulkwalk %.2f ms  %.2fx  (goal <= "
          "%.1fx: %s)\n  the poll's own requests sent bare %.2f ms: the poll takes %.2fx their time\n"
          "  the same objects in %d GETs, three an interface, sent bare %.2f ms\n",
          INTERFACES, ours, peer, ratio, GOAL, (ratio <= GOAL) ? "met" : "MISSED", bare, ours / bare, 3 * INTERFACES, perInterface);
}
} // namespace

int RunInterfacePollBench(char *programName)
{
   char *argv[] = {programName, nullptr};
   return RunMedianCases(1, argv,
                         {{"poll/interfaces", NodeStatusPoll},
                          {"poll/bare-requests", BareRequests},
                          {"poll/bare-per-interface-requests", BarePerInterfaceRequests},
                          {"poll/snmpbulkwalk", SnmpBulkWalk}},
                         POLLS_PER_RUN, REPETITIONS, PrintRatios);
}
