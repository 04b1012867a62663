// Interface discovery of the test snmpd through the base driver's generic
// body, beside net-snmp's `snmpbulkwalk -Cr50` of the tables that body reads
// (ifTable, ifXTable, ipAddrTable, ipAddressTable), one process per table as
// a user runs it. The repetitions run interleaved; the summary prints the
// median time of one discovery of each and their ratio against the goal.
#include "bench-median-reporter.h"
#include "bench-snmp-agent.h"

#include <ovsrv-snmp-device-context.h>

#include <benchmark/benchmark.h>
#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>
#include <ovsrvndd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace
{
const int DISCOVERIES_PER_RUN = 5;
const int REPETITIONS = 9;
const double GOAL = 2.0;
const char *const TABLES[] = {".1.3.6.1.2.1.2.2", ".1.3.6.1.2.1.31.1.1", ".1.3.6.1.2.1.4.20", ".1.3.6.1.2.1.4.34"};

bool NeedAgent(benchmark::State &state)
{
   if (TheAgent().port != 0)
      return true;
   state.SkipWithError("no snmpd could be started (scripts/snmpd-test-server.sh)");
   return false;
}

void GenericDiscovery(benchmark::State &state)
{
   if (!NeedAgent(state))
      return;
   SNMP_UDPTransport transport;
   transport.createUDPTransport(InetAddress::LOOPBACK, TheAgent().port);
   transport.setSnmpVersion(SNMP_VERSION_2C);
   transport.setSecurityContext(new SNMP_SecurityContext("public"));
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

void SnmpBulkWalk(benchmark::State &state)
{
   if (!NeedAgent(state))
      return;
   std::string command;
   for (const char *table : TABLES)
      command += "snmpbulkwalk -m '' -On -Oq -Cr50 -v2c -c public 127.0.0.1:" + std::to_string(TheAgent().port) + " " + table +
                 " >/dev/null 2>&1; ";
   for (auto _ : state)
   {
      if (system(command.c_str()) != 0)
      {
         state.SkipWithError("snmpbulkwalk failed");
         return;
      }
   }
}

void PrintRatio(const MedianTimeReporter &reporter)
{
   double ours = reporter.median("discovery/generic"), peer = reporter.median("discovery/snmpbulkwalk");
   if (ours <= 0 || peer <= 0)
      return;
   double ratio = ours / peer;
   printf("Interface discovery against snmpbulkwalk of the same tables:\n  generic %.2f ms  snmpbulkwalk %.2f ms  %.2fx  (goal <= "
          "%.1fx: %s)\n",
          ours, peer, ratio, GOAL, (ratio <= GOAL) ? "met" : "MISSED");
}
} // namespace

int main(int argc, char **argv)
{
   return RunMedianCases(argc, argv, {{"discovery/generic", GenericDiscovery}, {"discovery/snmpbulkwalk", SnmpBulkWalk}},
                         DISCOVERIES_PER_RUN, REPETITIONS, PrintRatio);
}
