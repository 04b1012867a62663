// Device driver reads beside net-snmp reading the same objects, and beside
// the generic driver body, the repetitions interleaved; the summary prints
// the median of each and the ratios against their goals:
// - interface discovery of the test snmpd through the base driver's generic
//   body, beside `snmpbulkwalk -Cr50` of the tables that body reads
//   (ifTable, ifXTable, ipAddrTable, ipAddressTable), one process per table
//   as a user runs it;
// - the Catalyst driver's forwarding database of snmpsimd's recording
//   "cisco-fdb-bench" (20 VLANs of 500 addresses, each VLAN read through its
//   own community), beside `snmpwalk` (GET-NEXT, as the driver walks) of
//   dot1dTpFdbAddress in each VLAN's community, one process per VLAN: the
//   driver's request count against what its reading takes, and the time per
//   request;
// - the generic Cisco driver's interfaces of the recording "cisco-450",
//   beside the generic body on the same recording: placement by name and
//   maximum speeds add no request and little time;
// - the AireOS controller driver's access points and clients of the
//   recording "cisco-wlc-bench" (1,000 access points of 4 radios, 10,000
//   clients), beside `snmpwalk` of the two columns the driver walks: the
//   driver's request count against what its reading takes, and the time
//   per request.
// The Cisco drivers come from cisco.ndd of the build's library folder, as
// the server loads them.
#include "bench-median-reporter.h"
#include "bench-snmp-agent.h"

#include <ovsrv-snmp-device-context.h>

#include <benchmark/benchmark.h>
#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>
#include <ovsrv-wireless.h>
#include <ovsrvndd.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{
const int DISCOVERIES_PER_RUN = 5;
const int REPETITIONS = 5;
const double DISCOVERY_GOAL = 2.0;
const double FDB_GOAL = 1.5;
const double INTERFACES_GOAL = 1.1;
const char *const TABLES[] = {".1.3.6.1.2.1.2.2", ".1.3.6.1.2.1.31.1.1", ".1.3.6.1.2.1.4.20", ".1.3.6.1.2.1.4.34"};

const int FDB_VLANS = 20, FDB_FIRST_VLAN = 101, FDB_ADDRESSES = 500, FDB_BRIDGE_PORTS = 48;
// What the reading takes: the generic body's two walks of the switch's own
// view (empty), the VTP walk with one request past its end and the trunk
// and membership walks (empty); per VLAN the address walk, one GET of port
// and status per address, and the bridge port walk.
const int FDB_EXPECTED_REQUESTS = 2 + (FDB_VLANS + 1) + 2 + FDB_VLANS * ((FDB_ADDRESSES + 1) + FDB_ADDRESSES + (FDB_BRIDGE_PORTS + 1));
// snmpwalk's GET-NEXT requests: one per address and one past the end, per VLAN.
const int SNMPWALK_REQUESTS = FDB_VLANS * (FDB_ADDRESSES + 1);

const int WLC_ACCESS_POINTS = 1000, WLC_CLIENTS = 10000;
const double WLC_GOAL = 1.5;
// What the reading takes: each table's walk with one request past its end,
// and one GET per row (21 objects of an access point, 5 of a client).
const int WLC_AP_REQUESTS = (WLC_ACCESS_POINTS + 1) + WLC_ACCESS_POINTS;
const int WLC_CLIENT_REQUESTS = (WLC_CLIENTS + 1) + WLC_CLIENTS;
// snmpwalk's GET-NEXT requests over the same two columns.
const int WLC_SNMPWALK_REQUESTS = (WLC_ACCESS_POINTS + 1) + (WLC_CLIENTS + 1);

// Counts what goes out, so the summary can hold the driver to its request count.
class CountingTransport : public SNMP_UDPTransport
{
 public:
   int requests = 0;

   int sendMessage(SNMP_PDU *pdu, uint32_t timeoutMs) override
   {
      requests++;
      return SNMP_UDPTransport::sendMessage(pdu, timeoutMs);
   }
};

std::map<std::string, int> s_requests; // case name -> requests of its last read

bool NeedAgent(benchmark::State &state, bool recordings)
{
   if (TheAgent().port != 0 && (!recordings || TheAgent().recordingsPort != 0))
      return true;
   state.SkipWithError("no snmpd or snmpsimd could be started (scripts/snmpd-test-server.sh)");
   return false;
}

void Connect(SNMP_UDPTransport *transport, uint16_t port, const char *community)
{
   transport->createUDPTransport(InetAddress::LOOPBACK, port);
   transport->setSnmpVersion(SNMP_VERSION_2C);
   transport->setSecurityContext(new SNMP_SecurityContext(community));
}

// A driver of cisco.ndd, which lies in the ndd folder beside the program's bin folder.
NetworkDeviceDriver *CiscoDriver(const wchar_t *name)
{
   static ObjectArray<NetworkDeviceDriver> *drivers = []() -> ObjectArray<NetworkDeviceDriver> *
   {
      char program[PATH_MAX];
      ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
      if (length <= 0)
         return nullptr;
      std::string path(program, length);
      path = path.substr(0, path.rfind('/')) + "/../lib/ndd/cisco.ndd";
      void *library = dlopen(path.c_str(), RTLD_NOW);
      auto create = (library != nullptr) ? reinterpret_cast<NetworkDeviceDriverFactory>(dlsym(library, "nddCreateInstances")) : nullptr;
      return (create != nullptr) ? create() : nullptr;
   }();
   for (int i = 0; drivers != nullptr && i < drivers->size(); i++)
   {
      if (wcscmp(drivers->get(i)->getName(), name) == 0)
         return drivers->get(i);
   }
   return nullptr;
}

void GenericDiscovery(benchmark::State &state)
{
   if (!NeedAgent(state, false))
      return;
   SNMP_UDPTransport transport;
   Connect(&transport, TheAgent().port, "public");
   SnmpDeviceContext context(&transport);
   NetworkDeviceDriver driver;
   auto node = std::make_shared<NObject>();
   for (auto _ : state)
   {
      std::unique_ptr<InterfaceList> ifList(driver.getInterfaces(&context, node.get(), nullptr, true));
      if (ifList == nullptr)
      {
         state.SkipWithError("interface discovery failed");
         return;
      }
      benchmark::DoNotOptimize(ifList->size());
   }
}

void RunCommand(benchmark::State &state, const std::string &command, const char *failure)
{
   for (auto _ : state)
   {
      if (system(command.c_str()) != 0)
      {
         state.SkipWithError(failure);
         return;
      }
   }
}

void SnmpBulkWalk(benchmark::State &state)
{
   if (!NeedAgent(state, false))
      return;
   std::string command;
   for (const char *table : TABLES)
      command += "snmpbulkwalk -m '' -On -Oq -Cr50 -v2c -c public 127.0.0.1:" + std::to_string(TheAgent().port) + " " + table +
                 " >/dev/null 2>&1; ";
   RunCommand(state, command, "snmpbulkwalk failed");
}

// Each iteration reads the recording with the driver, counting requests;
// read gives the number of records that came back (-1 for none).
void ReadRecording(benchmark::State &state, NetworkDeviceDriver *driver, const char *recording, const char *caseName, int expected,
                   const std::function<int(NetworkDeviceDriver *, DeviceContext *, NObject *)> &read)
{
   if (!NeedAgent(state, true))
      return;
   if (driver == nullptr)
   {
      state.SkipWithError("cisco.ndd not found beside the program");
      return;
   }
   CountingTransport transport;
   Connect(&transport, TheAgent().recordingsPort, recording);
   SnmpDeviceContext context(&transport);
   auto node = std::make_shared<NObject>();
   for (auto _ : state)
   {
      transport.requests = 0;
      if (read(driver, &context, node.get()) != expected)
      {
         state.SkipWithError("the recording was not read whole");
         return;
      }
      s_requests[caseName] = transport.requests;
   }
}

void CatalystForwardingDatabase(benchmark::State &state)
{
   ReadRecording(state, CiscoDriver(L"CATALYST-GENERIC"), "cisco-fdb-bench", "fdb/catalyst", FDB_VLANS * FDB_ADDRESSES,
                 [](NetworkDeviceDriver *driver, DeviceContext *context, NObject *node)
                 {
                    std::unique_ptr<StructArray<ForwardingDatabaseEntry>> fdb(driver->getForwardingDatabase(context, node, nullptr));
                    return (fdb != nullptr) ? fdb->size() : -1;
                 });
}

void SnmpWalkPerVlan(benchmark::State &state)
{
   if (!NeedAgent(state, true))
      return;
   std::string command;
   for (int vlan = FDB_FIRST_VLAN; vlan < FDB_FIRST_VLAN + FDB_VLANS; vlan++)
      command += "snmpwalk -m '' -On -Oq -v2c -c cisco-fdb-bench@" + std::to_string(vlan) +
                 " 127.0.0.1:" + std::to_string(TheAgent().recordingsPort) + " 1.3.6.1.2.1.17.4.3.1.1 >/dev/null 2>&1; ";
   RunCommand(state, command, "snmpwalk failed");
}

void Interfaces(benchmark::State &state, NetworkDeviceDriver *driver, const char *name)
{
   ReadRecording(state, driver, "cisco-450", name, 450,
                 [](NetworkDeviceDriver *driver, DeviceContext *context, NObject *node)
                 {
                    std::unique_ptr<InterfaceList> ifList(driver->getInterfaces(context, node, nullptr, true));
                    return (ifList != nullptr) ? ifList->size() : -1;
                 });
}

void CiscoInterfaces(benchmark::State &state)
{
   Interfaces(state, CiscoDriver(L"CISCO-GENERIC"), "interfaces/cisco-generic");
}

void GenericInterfaces(benchmark::State &state)
{
   static NetworkDeviceDriver generic;
   Interfaces(state, &generic, "interfaces/generic");
}

void ControllerAccessPoints(benchmark::State &state)
{
   ReadRecording(state, CiscoDriver(L"CISCO-WLC"), "cisco-wlc-bench", "wireless/access-points", WLC_ACCESS_POINTS,
                 [](NetworkDeviceDriver *driver, DeviceContext *context, NObject *node)
                 {
                    std::unique_ptr<ObjectArray<AccessPointInfo>> aps(driver->getAccessPoints(context, node, nullptr));
                    return (aps != nullptr) ? aps->size() : -1;
                 });
}

void ControllerClients(benchmark::State &state)
{
   ReadRecording(state, CiscoDriver(L"CISCO-WLC"), "cisco-wlc-bench", "wireless/clients", WLC_CLIENTS,
                 [](NetworkDeviceDriver *driver, DeviceContext *context, NObject *node)
                 {
                    std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(driver->getWirelessStations(context, node, nullptr));
                    return (stations != nullptr) ? stations->size() : -1;
                 });
}

void SnmpWalkControllerColumns(benchmark::State &state)
{
   if (!NeedAgent(state, true))
      return;
   std::string command;
   for (const char *column : {"1.3.6.1.4.1.14179.2.2.1.1.33", "1.3.6.1.4.1.14179.2.1.4.1.1"})
      command += "snmpwalk -m '' -On -Oq -v2c -c cisco-wlc-bench 127.0.0.1:" + std::to_string(TheAgent().recordingsPort) + " " + column +
                 " >/dev/null 2>&1; ";
   RunCommand(state, command, "snmpwalk failed");
}

const char *Verdict(double ratio, double goal)
{
   return (ratio <= goal) ? "met" : "MISSED";
}

void PrintRatios(const MedianTimeReporter &reporter)
{
   double ours = reporter.median("discovery/generic"), peer = reporter.median("discovery/snmpbulkwalk");
   if (ours > 0 && peer > 0)
      printf("Interface discovery against snmpbulkwalk of the same tables:\n  generic %.2f ms  snmpbulkwalk %.2f ms  %.2fx  (goal <= "
             "%.1fx: %s)\n",
             ours, peer, ours / peer, DISCOVERY_GOAL, Verdict(ours / peer, DISCOVERY_GOAL));

   double fdb = reporter.median("fdb/catalyst"), walks = reporter.median("fdb/snmpwalk");
   int requests = s_requests["fdb/catalyst"];
   if (fdb > 0 && walks > 0 && requests > 0)
   {
      double perRequest = fdb / requests, walkPerRequest = walks / SNMPWALK_REQUESTS;
      printf("Catalyst forwarding database (%d VLANs x %d addresses) against snmpwalk of each VLAN's addresses:\n"
             "  requests %d (the reading takes %d: %s)\n"
             "  per request: driver %.3f ms  snmpwalk %.3f ms  %.2fx  (goal <= %.1fx: %s)\n",
             FDB_VLANS, FDB_ADDRESSES, requests, FDB_EXPECTED_REQUESTS, (requests == FDB_EXPECTED_REQUESTS) ? "met" : "MISSED", perRequest,
             walkPerRequest, perRequest / walkPerRequest, FDB_GOAL, Verdict(perRequest / walkPerRequest, FDB_GOAL));
   }

   double cisco = reporter.median("interfaces/cisco-generic"), generic = reporter.median("interfaces/generic");
   if (cisco > 0 && generic > 0)
      printf("Generic Cisco interfaces (450) against the generic body:\n  requests %d and %d\n"
             "  cisco-generic %.1f ms  generic %.1f ms  %.2fx  (goal <= %.1fx: %s)\n",
             s_requests["interfaces/cisco-generic"], s_requests["interfaces/generic"], cisco, generic, cisco / generic, INTERFACES_GOAL,
             Verdict(cisco / generic, INTERFACES_GOAL));

   double aps = reporter.median("wireless/access-points"), clients = reporter.median("wireless/clients");
   double controllerWalks = reporter.median("wireless/snmpwalk");
   int apRequests = s_requests["wireless/access-points"], clientRequests = s_requests["wireless/clients"];
   if (aps > 0 && clients > 0 && controllerWalks > 0 && apRequests > 0 && clientRequests > 0)
   {
      double perRequest = (aps + clients) / (apRequests + clientRequests), walkPerRequest = controllerWalks / WLC_SNMPWALK_REQUESTS;
      bool counted = apRequests == WLC_AP_REQUESTS && clientRequests == WLC_CLIENT_REQUESTS;
      printf("AireOS controller (%d access points of 4 radios, %d clients) against snmpwalk of the columns it walks:\n"
             "  requests %d and %d (the reading takes %d and %d: %s)\n"
             "  access points %.1f ms  clients %.1f ms  snmpwalk %.1f ms\n"
             "  per request: driver %.3f ms  snmpwalk %.3f ms  %.2fx  (goal <= %.1fx: %s)\n",
             WLC_ACCESS_POINTS, WLC_CLIENTS, apRequests, clientRequests, WLC_AP_REQUESTS, WLC_CLIENT_REQUESTS, counted ? "met" : "MISSED",
             aps, clients, controllerWalks, perRequest, walkPerRequest, perRequest / walkPerRequest, WLC_GOAL,
             Verdict(perRequest / walkPerRequest, WLC_GOAL));
   }
}
} // namespace

int main(int argc, char **argv)
{
   return RunMedianCases(argc, argv,
                         {{"discovery/generic", GenericDiscovery, DISCOVERIES_PER_RUN},
                          {"discovery/snmpbulkwalk", SnmpBulkWalk, DISCOVERIES_PER_RUN},
                          {"fdb/catalyst", CatalystForwardingDatabase, 1},
                          {"fdb/snmpwalk", SnmpWalkPerVlan, 1},
                          {"interfaces/cisco-generic", CiscoInterfaces, 1},
                          {"interfaces/generic", GenericInterfaces, 1},
                          {"wireless/access-points", ControllerAccessPoints, 1},
                          {"wireless/clients", ControllerClients, 1},
                          {"wireless/snmpwalk", SnmpWalkControllerColumns, 1}},
                         REPETITIONS, PrintRatios);
}
