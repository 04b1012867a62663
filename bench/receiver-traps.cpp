// SNMPv2c traps over UDP on 127.0.0.1, encoded by libs/snmp beforehand and
// sent at rising rates (paced in 1 ms slices), to our trap receiver on
// PostgreSQL and to the snmptrapd of the test agent's script logging to a
// file, in the same run. Ours checks each trap against the sending node's
// community, maps it (linkDown to a logged event of the bench's, its
// ifIndex as parameter), logs it in snmp_trap_log and posts its event,
// which the event processor runs through the policy and the event log
// writer stores. What arrived is counted once the count has settled: for
// ours the event_log rows, for snmptrapd the lines of its log. The goal:
// our lossless rate at least 5 times snmptrapd's.
#include "bench-receiver-database.h"
#include "bench-receiver-steps.h"
#include "bench-snmp-traps.h"

#include <ovcore-comm-snmp-traps.h>
#include <ovcore-comm.h>
#include <ovcore-events.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>

#include <ovdb.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>

namespace
{
constexpr int TRAPS = 30000;
const int TRAP_RATES[] = {5000, 7500, 10000, 20000, 30000, 40000, 50000, 100000, 150000, 200000};

constexpr uint32_t TRAP_EVENT_CODE = 100950;

uint16_t OurTrapPort()
{
   return static_cast<uint16_t>(20000 + (getpid() % 10000));
}

double SendTraps(uint16_t port, const std::vector<std::vector<uint8_t>> &traps, int rate)
{
   return SendPaced(port, static_cast<int>(traps.size()), rate,
                    [&traps](int i, size_t *length)
                    {
                       *length = traps[i].size();
                       return traps[i].data();
                    });
}

template <typename Arrived>
std::vector<ReceiverStep> MeasureTraps(const char *who, uint16_t port, const std::vector<std::vector<uint8_t>> &traps, Arrived arrived)
{
   std::vector<ReceiverStep> steps;
   for (int rate : TRAP_RATES)
   {
      int64_t before = arrived();
      auto start = std::chrono::steady_clock::now();
      double sent = SendTraps(port, traps, rate);
      double seconds = 0;
      int64_t received = SettledCountSince(arrived, start, &seconds) - before;
      fprintf(stderr,
              "receiver-bench: %s offered %d traps/s (sent in %.2f s), received %lld, lost %lld; the last %.2f s after the first: %.0f/s\n",
              who, rate, sent, static_cast<long long>(received), static_cast<long long>(TRAPS - received), seconds, received / seconds);
      steps.push_back(ReceiverStep{AchievedRate(rate, TRAPS, sent), TRAPS - received});
   }
   return steps;
}

bool DefineTrapEvent()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool defined =
       DBQuery(hdb,
               String::format(L"INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) "
                              L"VALUES (%u,'BENCH_LINK_DOWN',2,%u,'Link down on interface %%1','9c1e4d2a-7b3f-4e8a-a5d6-0f1b2c3d4e51')",
                              TRAP_EVENT_CODE, EF_LOG)) &&
       DBQuery(hdb, String::format(L"INSERT INTO snmp_trap_cfg (trap_id,guid,snmp_oid,event_code,description) "
                                   L"VALUES (1,'5a7f3c1e-2d4b-4c6e-8f9a-1b2c3d4e5f60','.1.3.6.1.6.3.1.1.5.3',%u,'linkDown')",
                                   TRAP_EVENT_CODE)) &&
       DBQuery(hdb, L"INSERT INTO snmp_trap_pmap (trap_id,parameter,snmp_oid,description,flags) "
                    L"VALUES (1,1,'.1.3.6.1.2.1.2.2.1.1','ifIndex',0)");
   DBConnectionPoolReleaseConnection(hdb);
   return defined;
}

// The templates and the mapping, loaded once: the event subsystem lives as
// long as the process.
bool LoadTrapEvents()
{
   static bool loaded = []
   {
      if (!DefineTrapEvent() || !InitEventSubsystem())
         return false;
      LoadTrapMappings();
      return true;
   }();
   return loaded;
}

// The sender's node, which every trap is bound to.
bool StartOurTrapReceiver()
{
   if (!StartReceiverBenchDatabase() || !LoadTrapEvents() || !ConfigWriteInt(L"SNMP.Traps.ListenerPort", OurTrapPort(), true))
      return false;
   static std::shared_ptr<Node> device = []
   {
      auto node = std::make_shared<Node>(L"bench-trap-sender", InetAddress(0x0A6400C9u), 0);
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      NetObjInsert(node, true, false);
      return node;
   }();
   SetTrapSourceLookup([](int32_t, const InetAddress &) { return device; });
   StartSnmpTrapReceiver();
   return true;
}

void SnmpTrapsOverUdp(benchmark::State &state)
{
   if (PostgresMissing(state))
      return;
   const Agent &peer = TheAgent();
   if (peer.trapPort == 0)
   {
      state.SkipWithError("no snmptrapd (scripts/snmpd-test-server.sh starts one)");
      return;
   }
   if (!StartOurTrapReceiver())
   {
      state.SkipWithError("cannot start the trap receiver on PostgreSQL");
      return;
   }
   std::vector<std::vector<uint8_t>> traps = EncodedTraps(SNMP_VERSION_2C, peer, TRAPS);
   THREAD eventProcessor = StartEventProcessor();
   for (auto _ : state)
   {
      std::vector<ReceiverStep> ours = MeasureTraps("ours", OurTrapPort(), traps, [] { return CountRows(L"event_log"); });
      fprintf(stderr, "receiver-bench: ours logged %lld of %lld traps sent in snmp_trap_log\n",
              static_cast<long long>(SettledCount([] { return CountRows(L"snmp_trap_log"); })),
              static_cast<long long>(TRAPS * std::size(TRAP_RATES)));
      std::vector<ReceiverStep> theirs =
          MeasureTraps("snmptrapd", peer.trapPort, traps, [&peer] { return static_cast<int64_t>(NotificationLines(peer.trapLog)); });
      ReportLosslessRates(state, "trap", "snmptrapd", ours, theirs, TRAPS);
   }
   StopSnmpTrapReceiver();
   StopEventProcessor();
   ThreadJoin(eventProcessor);
}
} // namespace

BENCHMARK(SnmpTrapsOverUdp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
