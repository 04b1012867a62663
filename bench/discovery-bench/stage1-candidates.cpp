// Stage 1 of the discovery pipeline on 65 536 candidates, 1 % of which
// answer ICMP, beside nmap's ping sweep of the same range. The peer
// namespace answers for 655 addresses of the /16 (each the 100th) and
// drops the rest. The candidates go through the admission check in
// batches, each batch waiting (bounded) until the set of queued addresses
// has room for it, since the set drops what it cannot hold; the time runs
// until every candidate has left stage 1. Stage 1 probes ICMP alone here
// (the agent, SNMP and SSH probes off), so that it sweeps as nmap -sn -PE
// does, with the same attempts and time-out per attempt.
#include "discovery-bench-cases.h"

#include "bench-peer-runs.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-discovery-pipeline.h>
#include <ovcore-objects.h>
#include <ovcore-topology-discovery-queue.h>
#include <ovcore-topology-discovery.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double STAGE1_GOAL_RATIO = 2.0;
constexpr uint32_t CANDIDATES = 65536;
constexpr uint32_t RESPONDER_SPACING = 100; // 1 %: 655 of the /16
constexpr uint32_t BATCH = 4096;
// The batch goes in when the set holds at most this many, which leaves
// room for the accepted records whose keys stage 2 has yet to release.
constexpr uint32_t ROOM_FOR_BATCH = DISCOVERY_QUEUE_LIMIT - 2 * BATCH;
constexpr int64_t ROUND_LIMIT_MS = 30 * 60 * 1000;
// Stage 1 pings an address up to 3 times; nmap is given the same
// attempts and the same time-out for each ("ICMP.PingTimeout" here).
constexpr int PING_ATTEMPTS = 3;
constexpr uint32_t PING_TIMEOUT_MS = 500;
// A stage-1 thread waits out each silent address, so the pool's size
// bounds the sweep: at the default 64 threads the 64 881 silent addresses
// would take about 25 minutes a round. The pool is sized as a site that
// feeds a /16 into discovery would size "ThreadPool.Discovery.MaxSize".
constexpr int POOL_THREADS = 1024;
constexpr uint64_t PROBES_OFF = AF_DISABLE_AGENT_PROBE | AF_DISABLE_SSH_PROBE | AF_DISABLE_SNMP_V1_PROBE | AF_DISABLE_SNMP_V2_PROBE |
                                AF_DISABLE_SNMP_V3_PROBE | AF_DISABLE_ETHERNETIP_PROBE;

std::atomic<uint32_t> s_passed{0};

void CountedStage1(DiscoveredAddress *record)
{
   ProcessDiscoveredAddressStage1(record);
   s_passed++;
}

// Stage 2 stands aside: what stage 1 accepted is counted and released.
void DrainAccepted(std::atomic<uint32_t> *accepted)
{
   while (DiscoveredAddress *record = TakeDiscoveredAddressForStage2())
   {
      ReleaseDiscoveredAddress(*record);
      delete record;
      (*accepted)++;
   }
}

bool IsResponder(uint32_t offset)
{
   return (offset % RESPONDER_SPACING == 1) && (offset / RESPONDER_SPACING < CANDIDATES / RESPONDER_SPACING);
}

bool WaitForPassed(uint32_t count, int64_t deadline)
{
   while (s_passed.load() < count)
   {
      if (GetCurrentTimeMs() > deadline)
         return false;
      ThreadSleepMs(1);
   }
   return true;
}

Timing RunStage1(uint32_t network)
{
   s_passed = 0;
   std::atomic<uint32_t> accepted{0};
   std::thread drain(DrainAccepted, &accepted);
   uint64_t droppedBefore = GetDroppedDiscoveredAddressCount();
   int64_t start = GetCurrentTimeMs();
   int64_t deadline = start + ROUND_LIMIT_MS;
   bool complete = true;
   for (uint32_t offset = 0; complete && (offset < CANDIDATES); offset += BATCH)
   {
      complete = (offset < ROOM_FOR_BATCH) || WaitForPassed(offset - ROOM_FOR_BATCH, deadline);
      for (uint32_t i = offset; complete && (i < offset + BATCH); i++)
         CheckPotentialNode(InetAddress(network + i), 0, DA_SRC_ACTIVE_DISCOVERY, 0);
   }
   complete = complete && WaitForPassed(CANDIDATES, deadline);
   double seconds = static_cast<double>(GetCurrentTimeMs() - start) / 1000.0;
   complete = complete && (GetDroppedDiscoveredAddressCount() == droppedBefore);
   StopDiscoveryQueues();
   drain.join();
   return {seconds, accepted.load(), complete};
}

// ICMP echo alone, no DNS, the same attempts (--max-retries counts the
// ones after the first) and the same time-out for each.
Timing RunNmap(uint32_t network)
{
   char text[64];
   std::string command = "nmap -sn -n -PE --max-retries " + std::to_string(PING_ATTEMPTS - 1) + " --max-rtt-timeout " +
                         std::to_string(PING_TIMEOUT_MS) + "ms -oG - " + InetAddress(network).toStringA(text) + "/16 2>/dev/null";
   int64_t start = GetCurrentTimeMs();
   FILE *output = popen(command.c_str(), "r");
   uint64_t replies = 0;
   char line[256];
   while ((output != nullptr) && (fgets(line, sizeof(line), output) != nullptr))
      replies += (strstr(line, "Status: Up") != nullptr) ? 1 : 0;
   bool complete = (output != nullptr) && (pclose(output) == 0);
   return {static_cast<double>(GetCurrentTimeMs() - start) / 1000.0, replies, complete};
}

bool MakeResponders(const NetworkNamespace &peer, uint32_t network)
{
   char text[64];
   std::string batchFile = "/tmp/ovdbench-responders-" + std::to_string(getpid());
   {
      std::ofstream batch(batchFile);
      for (uint32_t offset = 0; offset < CANDIDATES; offset++)
         if (IsResponder(offset))
            batch << "address add " << InetAddress(network + offset).toStringA(text) << "/32 dev lo\n";
   }
   bool made = peer.run("ip -batch " + batchFile);
   unlink(batchFile.c_str());
   return made;
}

ThreadPool *PrepareStage1()
{
   InitObjects();
   SetServerFlag(PROBES_OFF);
   ConfigWriteInt(L"ICMP.PingTimeout", static_cast<int32_t>(PING_TIMEOUT_MS), true);
   SetDiscoveryStage1Job(CountedStage1);
   return ThreadPoolCreate(L"DISCOVERY", POOL_THREADS / 8, POOL_THREADS);
}
} // namespace

bool RunStage1CandidatesCase(const NetworkNamespace &peer, uint32_t network)
{
   if (!MakeResponders(peer, network))
   {
      printf("DB-2: the 655 answering addresses cannot be set up\n");
      return false;
   }
   ThreadPool *pool = PrepareStage1();
   uint64_t responders = CANDIDATES / RESPONDER_SPACING;
   AlternatingRuns runs = RunAlternating(
       "DB-2", [network] { return RunStage1(network); }, [network] { return RunNmap(network); });
   SetDiscoveryStage1Job(nullptr);
   ThreadPoolDestroy(pool);
   double ratio = Median(runs.own) / Median(runs.peer);
   bool met = runs.complete && (ratio <= STAGE1_GOAL_RATIO) && (runs.ownReplies == responders);
   printf("DB-2 stage 1 of %u candidates (%llu answering): %.3f s (fewest accepted %llu) beside nmap -sn %.3f s (fewest up %llu); "
          "ratio %.2f, goal <= %.1f%s: %s\n",
          CANDIDATES, static_cast<unsigned long long>(responders), Median(runs.own), static_cast<unsigned long long>(runs.ownReplies),
          Median(runs.peer), static_cast<unsigned long long>(runs.peerReplies), ratio, STAGE1_GOAL_RATIO,
          runs.complete ? "" : " (a round did not complete)", met ? "met" : "missed");
   return met;
}
