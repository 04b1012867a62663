// Speed of the update notifications beside the raw path, in one run.
//
// UN-1: sessions (500) of a few users follow the threshold changes of
// nodes (10,000) whose access lists give those users the rights, and the
// nodes change at 2,000 a second, each change told once. The update path
// is the one every threshold change takes (NotifyClientsOnThresholdChange:
// the node looked up, each session's rights and subscription tested, the
// notice built and encoded for each session and posted to it). The raw
// path encodes the same notice once and posts a copy of the block to every
// session (postRawMessageAndDelete). Each run reports the change-to-client
// p99, the server's CPU (the process's, less the driver's reading threads)
// and the bytes the sessions received; goal: the update path's CPU a notice
// delivered at most 2x the raw path's with no session dropped, on the
// median of alternating runs.
//
// The object update path (onObjectChange) does not send to connected
// clients yet, so the threshold change stands in as the change notice.
//   notify-bench [-n runs] [-s sessions] [-o objects] [-c changes per run]
//                [-r changes per second] [-t driver threads] [-p pushing threads]
#include "bench-cpu-time.h"
#include "bench-int-options.h"
#include "bench-target.h"
#include "median.h"
#include "session-swarm.h"

#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// A code outside the command table; the bench sends no module request.
constexpr uint16_t MODULE_CODE = 0x7E02;
constexpr uint32_t FIRST_USER = 100;
constexpr int USERS = 10;
constexpr uint32_t DCI_ID = 7;
constexpr uint32_t RECEIVE_LIMIT_MS = 10000;
constexpr double CPU_GOAL = 2.0;
constexpr int DRAIN_CHECKS = 1200;
constexpr int DRAIN_CHECK_INTERVAL_MS = 100;
constexpr uint32_t DRAIN_QUIET_MS = 300;
constexpr uint32_t DRAIN_LIMIT_MS = 60000;
const wchar_t *const THRESHOLD_CHANNEL = L"Core.DC.Thresholds";

struct Options
{
   int runs = 5;
   int sessions = 500;
   int objects = 10000;
   int changes = 10000;
   int rate = 2000;
   int threads = 6;
   int pushers = 4;
};

// Nodes in the object store whose access lists let every bench user read
// and modify them, as the store loads them.
std::vector<uint32_t> CreateNodes(int count)
{
   std::vector<uint32_t> ids;
   for (int i = 0; i < count; i++)
   {
      auto node = std::make_shared<Node>(String::format(L"node-%d", i), InetAddress(0x0A000001 + static_cast<uint32_t>(i)), 0);
      for (int u = 0; u < USERS; u++)
         node->setUserAccess(FIRST_USER + static_cast<uint32_t>(u), ACCESS_READ | ACCESS_MODIFY);
      NetObjInsert(node, true, false);
      ids.push_back(node->getId());
   }
   return ids;
}

// Each session as its user's login and subscription would leave it.
void FollowThresholds()
{
   int index = 0;
   EnumerateClientSessions(
       [&index](ClientSession *session)
       {
          session->setUserForTest(FIRST_USER + static_cast<uint32_t>(index++ % USERS), 0);
          OVCPMessage subscribe(CMD_CHANGE_SUBSCRIPTION, 0);
          subscribe.setField(VID_NAME, THRESHOLD_CHANNEL);
          subscribe.setField(VID_OPERATION, static_cast<uint16_t>(1));
          session->changeSubscription(subscribe);
       });
}

// Until the server has sent what it was given (bounded), then the late
// notices are dropped, so that they do not count in the next run.
void Drain(SessionSwarm &swarm)
{
   for (int i = 0; i < DRAIN_CHECKS; i++)
   {
      int32_t pending = 0;
      EnumerateClientSessions([&pending](ClientSession *session) { pending += session->getPendingRequests(); });
      if (pending == 0)
         break;
      std::this_thread::sleep_for(std::chrono::milliseconds(DRAIN_CHECK_INTERVAL_MS));
   }
   swarm.discardArrived(DRAIN_QUIET_MS, DRAIN_LIMIT_MS);
}

int OpenSessions()
{
   int count = 0;
   EnumerateClientSessions([&count](ClientSession *) { count++; });
   return count;
}

OVCPMessage ThresholdNotice(uint32_t objectId, uint32_t seq)
{
   OVCPMessage msg(CMD_THRESHOLD_UPDATE, 0);
   msg.setField(VID_OBJECT_ID, objectId);
   msg.setField(VID_DCI_ID, DCI_ID);
   msg.setField(VID_THRESHOLD_ID, seq);
   msg.setField(VID_STATE, static_cast<uint16_t>(1));
   return msg;
}

void PostRawToAll(const OVCPMessage &msg)
{
   OVCP_MESSAGE *raw = msg.serialize(false);
   size_t size = ntohl(raw->size);
   EnumerateClientSessions([raw, size](ClientSession *session)
                           { session->postRawMessageAndDelete(static_cast<OVCP_MESSAGE *>(MemCopyBlock(raw, size))); });
   MemFree(raw);
}

struct PathRuns
{
   PathRuns(const char *pathName, PushStream pathStream) : name(pathName), stream(std::move(pathStream)) {}

   const char *name;
   PushStream stream;
   std::vector<double> p99s, cpus, usPerNotice, megabytes, rates;
   int dropped = 0;
   int64_t missing = 0;
};

void PrintRun(const PathRuns &path, const PushFigures &f, double cpu, int dropped)
{
   printf("    %-12s p99 %8.2f ms  server CPU %6.2f s (%5.2f us a notice; driver %.2f s)  %7.1f MB sent  %6.0f changes/s  "
          "(%lld delivered, %lld missing, %d dropped)\n",
          path.name, f.p99Ms, cpu, path.usPerNotice.back(), f.driverCpuSeconds, static_cast<double>(f.bytesReceived) / 1e6,
          f.pushesPerSecond, static_cast<long long>(f.received), static_cast<long long>(f.missing), dropped);
   fflush(stdout);
}

void RunPath(const Options &options, SessionSwarm &swarm, PathRuns *path)
{
   uint32_t intervalUs = static_cast<uint32_t>(1000000 / options.rate);
   PushFigures f = swarm.receive(path->stream, options.changes, options.pushers, intervalUs, RECEIVE_LIMIT_MS);
   double cpu = f.processCpuSeconds - f.driverCpuSeconds;
   int dropped = options.sessions - OpenSessions();
   path->p99s.push_back(f.p99Ms);
   path->cpus.push_back(cpu);
   // A path that falls behind delivers less in the run: the paths are compared per notice delivered.
   path->usPerNotice.push_back((f.received > 0) ? cpu * 1e6 / static_cast<double>(f.received) : 0);
   path->megabytes.push_back(static_cast<double>(f.bytesReceived) / 1e6);
   path->rates.push_back(f.pushesPerSecond);
   path->dropped = std::max(path->dropped, dropped);
   path->missing += f.missing;
   PrintRun(*path, f, cpu, dropped);
   Drain(swarm);
}

void PrintSummary(const PathRuns &path)
{
   auto range = [](const std::vector<double> &v)
   { return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())); };
   auto [p99Low, p99High] = range(path.p99s);
   auto [cpuLow, cpuHigh] = range(path.usPerNotice);
   printf("    %-12s p99 %8.2f ms (%.2f-%.2f)  server CPU %6.2f s, %5.2f us a notice (%.2f-%.2f)  %7.1f MB sent  %6.0f changes/s\n",
          path.name, Median(path.p99s), p99Low, p99High, Median(path.cpus), Median(path.usPerNotice), cpuLow, cpuHigh,
          Median(path.megabytes), Median(path.rates));
}

bool ParseOptions(int argc, char *argv[], Options *o)
{
   return ParseIntOptions(argc, argv,
                          {{'n', &o->runs},
                           {'s', &o->sessions},
                           {'o', &o->objects},
                           {'c', &o->changes},
                           {'r', &o->rate},
                           {'t', &o->threads},
                           {'p', &o->pushers}});
}
} // namespace

int main(int argc, char *argv[])
{
   Options options;
   if (!ParseOptions(argc, argv, &options))
   {
      fprintf(stderr, "Usage: notify-bench [-n runs] [-s sessions] [-o objects] [-c changes per run] [-r changes per second] "
                      "[-t driver threads] [-p pushing threads]\n");
      return 1;
   }
   std::unique_ptr<BenchTarget> server = StartSessionServerTarget(MODULE_CODE);
   if (server == nullptr)
   {
      fprintf(stderr, "notify-bench: the client sessions do not start\n");
      return 1;
   }
   std::vector<uint32_t> objects = CreateNodes(options.objects);
   SessionSwarm swarm(options.threads);
   if (!swarm.connect(server->port(), options.sessions, true) || !server->admit(options.sessions))
   {
      fprintf(stderr, "notify-bench: the sessions did not all connect\n");
      return 1;
   }
   FollowThresholds();

   auto objectOf = [&objects](uint32_t seq) { return objects[seq % objects.size()]; };
   PathRuns update("update path", {CMD_THRESHOLD_UPDATE, VID_THRESHOLD_ID,
                                   [&](uint32_t seq) { NotifyClientsOnThresholdChange(objectOf(seq), DCI_ID, seq, nullptr, 0); }});
   PathRuns raw("raw path",
                {CMD_THRESHOLD_UPDATE, VID_THRESHOLD_ID, [&](uint32_t seq) { PostRawToAll(ThresholdNotice(objectOf(seq), seq)); }});
   double idleBefore = ProcessCpuSeconds();
   std::this_thread::sleep_for(std::chrono::seconds(1));
   double idle = ProcessCpuSeconds() - idleBefore;
   printf("UN-1: %d sessions of %d users, %d nodes, %d threshold changes a run at %d/s, %d pushing threads; idle, the process uses %.2f "
          "CPU s a second\n",
          options.sessions, USERS, options.objects, options.changes, options.rate, options.pushers, idle);
   for (int run = 0; run < options.runs; run++)
   {
      printf("  run %d\n", run + 1);
      // Alternate the order so neither path always runs on a warmer machine.
      RunPath(options, swarm, (run % 2 == 0) ? &update : &raw);
      RunPath(options, swarm, (run % 2 == 0) ? &raw : &update);
   }
   printf("  median of %d runs (range)\n", options.runs);
   PrintSummary(update);
   PrintSummary(raw);
   double ratio = Median(update.usPerNotice) / Median(raw.usPerNotice);
   bool met = (ratio <= CPU_GOAL) && (update.dropped == 0);
   printf("    update / raw CPU a notice %5.2fx, %d sessions dropped, %lld notices missing  (goal <= %.1fx, none dropped: %s)\n", ratio,
          update.dropped, static_cast<long long>(update.missing), CPU_GOAL, met ? "met" : "NOT met");
   if ((update.missing > 0) || (raw.missing > 0))
      printf("    the server kept %.0f (update) and %.0f (raw) of the %d changes a second asked; what it did not send in time is missing\n",
             Median(update.rates), Median(raw.rates), options.rate);
   printf("  UN-2 (full sync of 100k objects to 50 sessions) waits for the object synchronisation\n");
   return 0;
}
