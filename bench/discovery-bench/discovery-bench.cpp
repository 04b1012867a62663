// Active discovery's direct ICMP sweep beside fping -g, then stage 1 of
// the discovery pipeline beside nmap's ping sweep. The program moves
// itself into a network namespace of its own, so its routes meet no other
// program's; a second namespace behind a veth pair answers for every
// address of 198.19.0.0/16 (a local route) while the sweeps run, and for
// 1 % of them in the stage-1 case. Each of 5 rounds sweeps a /22 and the
// /16 with ScanAddressRange (ICMP only, default block size) and with
// fping, alternating which goes first; the medians and their ratio are
// printed with the replies each one got.
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "bench-peer-runs.h"
#include "discovery-bench-cases.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-range-scan.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sched.h>
#include <string>
#include <vector>

namespace
{
constexpr double GOAL_RATIO = 1.5;
constexpr uint32_t ANSWERING_NETWORK = 0xC6130000; // 198.19.0.0/16

struct Sweep
{
   const char *name;
   InetAddress base;
   int maskBits;
};

Timing SweepOwn(const Sweep &sweep)
{
   std::atomic<uint64_t> replies{0};
   int64_t start = GetCurrentTimeMs();
   ScanAddressRange(InetAddressListElement(sweep.base, sweep.maskBits),
                    [&replies](const InetAddress &, int32_t, const NetObj *, uint32_t, const wchar_t *) { replies++; });
   return {static_cast<double>(GetCurrentTimeMs() - start) / 1000.0, replies.load()};
}

// fping gets the same time-out, no retries and no pause between packets.
Timing SweepFping(const Sweep &sweep)
{
   char text[64];
   std::string command = "fping -a -q -r 0 -i 0 -t " + std::to_string(g_icmpPingTimeout) + " -g " + sweep.base.toStringA(text) + "/" +
                         std::to_string(sweep.maskBits) + " 2>/dev/null";
   int64_t start = GetCurrentTimeMs();
   FILE *output = popen(command.c_str(), "r");
   uint64_t replies = 0;
   char line[128];
   while ((output != nullptr) && (fgets(line, sizeof(line), output) != nullptr))
      replies++;
   if (output != nullptr)
      pclose(output);
   return {static_cast<double>(GetCurrentTimeMs() - start) / 1000.0, replies};
}

bool MakeAnsweringNetwork(const NetworkNamespace &peer)
{
   char text[64];
   std::string network = std::string(InetAddress(ANSWERING_NETWORK).toStringA(text)) + "/16";
   return peer.unavailable().empty() && peer.run("ip route add local " + network + " dev lo") &&
          RunQuietly("ip route add " + network + " via " + std::string(peer.farEnd().toStringA(text)));
}

// The peer stops answering for the whole range; the route to it stays.
bool SilenceAnsweringNetwork(const NetworkNamespace &peer)
{
   char text[64];
   return peer.run("ip route del local " + std::string(InetAddress(ANSWERING_NETWORK).toStringA(text)) + "/16 dev lo table local");
}
} // namespace

int BenchMain(int, char **)
{
   if ((unshare(CLONE_NEWNET) != 0) || !RunQuietly("ip link set lo up"))
   {
      printf("DB-1: no network namespace of its own can be made here (root is needed)\n");
      return 1;
   }
   if (!StartCoreDatabase("discovery.db"))
   {
      printf("DB-1: the benchmark database cannot be made\n");
      return 1;
   }
   ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing", L"0", true);
   NetworkNamespace peer("ovdbench", PeerNetwork());
   if (!MakeAnsweringNetwork(peer))
   {
      printf("DB-1: the answering network cannot be set up: %s\n", peer.unavailable().c_str());
      return 1;
   }
   const Sweep sweeps[] = {{"/22", InetAddress(ANSWERING_NETWORK + 0x400), 22}, {"/16", InetAddress(ANSWERING_NETWORK), 16}};
   bool goalsMet = true;
   for (const Sweep &sweep : sweeps)
   {
      std::string label = std::string("DB-1 ") + sweep.name;
      AlternatingRuns runs = RunAlternating(
          label.c_str(), [&sweep] { return SweepOwn(sweep); }, [&sweep] { return SweepFping(sweep); });
      uint64_t hosts = (UINT64_C(1) << (32 - sweep.maskBits)) - 2;
      double ratio = Median(runs.own) / Median(runs.peer);
      bool met = (ratio <= GOAL_RATIO) && (runs.ownReplies == hosts);
      goalsMet = goalsMet && met;
      printf("DB-1 %s sweep: %.3f s (fewest replies %llu of %llu) beside fping -g %.3f s (fewest replies %llu); ratio %.2f, goal <= %.1f "
             "with no reply lost: %s\n",
             sweep.name, Median(runs.own), static_cast<unsigned long long>(runs.ownReplies), static_cast<unsigned long long>(hosts),
             Median(runs.peer), static_cast<unsigned long long>(runs.peerReplies), ratio, GOAL_RATIO, met ? "met" : "missed");
   }
   if (!SilenceAnsweringNetwork(peer))
   {
      printf("DB-2: the answering network cannot be taken down\n");
      return 1;
   }
   goalsMet = RunStage1CandidatesCase(peer, ANSWERING_NETWORK) && goalsMet;
   return goalsMet ? 0 : 2;
}
