// Speed of the update notifications beside the raw path, in one run.
//
// UN-1: sessions (500) of a few users follow the object updates of nodes
// (10,000) whose access lists let those users read them, and the nodes
// change at 2,000 a second, each once a run. The update path is the one
// every object change takes (NetObj::setModified: each session's
// onObjectChange tests its rights and queues the object, and the session's
// batch task sends the object as that user may see it). The raw path fills
// the object's message once and posts a copy of the block to every session
// (postRawMessageAndDelete). Each run reports the change-to-client p99, the
// server's CPU (the process's, less the driver's reading threads) and the
// bytes the sessions received; goal: the update path's CPU an update
// delivered at most 2x the raw path's with no session dropped, on the
// median of alternating runs.
//
// UN-2 (full-sync.cpp) follows on the same server and objects, completed to
// its own count.
//   notify-bench [-n runs] [-s sessions] [-o objects] [-c changes per run, at most one per object]
//                [-r changes per second] [-t driver threads] [-p pushing threads]
//                [-l syncing sessions] [-y synced objects] [-g late logins a second]
#include "bench-core-main.h"
#include "bench-cpu-time.h"
#include "bench-int-options.h"
#include "bench-nodes.h"
#include "bench-target.h"
#include "full-sync.h"
#include "median.h"
#include "session-swarm.h"

#include <ovcore-objects-changes.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// A code outside the command table; the bench sends no module request.
constexpr uint16_t MODULE_CODE = 0x7E02;
constexpr uint32_t FIRST_USER = 100;
constexpr int USERS = 10;
constexpr uint32_t RECEIVE_LIMIT_MS = 10000;
constexpr double CPU_GOAL = 2.0;
constexpr int DRAIN_ROUNDS = 100;
constexpr uint32_t DRAIN_QUIET_MS = 300;
constexpr uint32_t DRAIN_LIMIT_MS = 60000;
const wchar_t *const OBJECTS_CHANNEL = L"Core.Objects";

struct Options
{
   int runs = 5;
   int sessions = 500;
   int objects = 10000;
   int changes = 10000;
   int rate = 2000;
   int threads = 6;
   int pushers = 4;
   FullSyncOptions sync;
};

// Each session as its user's login, the object list it was sent and its
// subscription would leave it.
void FollowObjects()
{
   int index = 0;
   EnumerateClientSessions(
       [&index](ClientSession *session)
       {
          session->setUserForTest(FIRST_USER + static_cast<uint32_t>(index++ % USERS), 0);
          session->setFlag(CS_FLAG_OBJECTS_SENT);
          OVCPMessage subscribe(CMD_CHANGE_SUBSCRIPTION, 0);
          subscribe.setField(VID_NAME, OBJECTS_CHANNEL);
          subscribe.setField(VID_OPERATION, static_cast<uint16_t>(1));
          session->changeSubscription(subscribe);
       });
}

// Reads what the server still sends until it has sent all it was given
// (bounded), so that the late updates do not count in the next run and no
// send waits on a client that stopped reading.
void Drain(SessionSwarm &swarm)
{
   for (int i = 0; i < DRAIN_ROUNDS; i++)
   {
      swarm.discardArrived(DRAIN_QUIET_MS, DRAIN_LIMIT_MS);
      int32_t pending = 0;
      EnumerateClientSessions([&pending](ClientSession *session) { pending += session->getPendingRequests(); });
      if (pending == 0)
         return;
   }
}

OVCPMessage ObjectUpdate(Node *node)
{
   OVCPMessage msg(CMD_OBJECT_UPDATE, 0);
   node->fillMessage(&msg, FIRST_USER, true);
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
   std::vector<double> p99s, cpus, usPerUpdate, megabytes, rates;
   int dropped = 0;
   int64_t missing = 0;
};

void PrintRun(const PathRuns &path, const PushFigures &f, double cpu, int dropped)
{
   printf("    %-12s p99 %8.2f ms  server CPU %6.2f s (%5.2f us an update; driver %.2f s)  %7.1f MB sent  %6.0f changes/s  "
          "(%lld delivered, %lld missing, %d dropped)\n",
          path.name, f.p99Ms, cpu, path.usPerUpdate.back(), f.driverCpuSeconds, static_cast<double>(f.bytesReceived) / 1e6,
          f.pushesPerSecond, static_cast<long long>(f.received), static_cast<long long>(f.missing), dropped);
   fflush(stdout);
}

void RunPath(const Options &options, SessionSwarm &swarm, PathRuns *path)
{
   uint32_t intervalUs = static_cast<uint32_t>(1000000 / options.rate);
   PushFigures f = swarm.receive(path->stream, options.changes, options.pushers, intervalUs, RECEIVE_LIMIT_MS);
   double cpu = f.processCpuSeconds - f.driverCpuSeconds;
   int dropped = options.sessions - OpenClientSessions();
   path->p99s.push_back(f.p99Ms);
   path->cpus.push_back(cpu);
   // A path that falls behind delivers less in the run: the paths are compared per update delivered.
   path->usPerUpdate.push_back((f.received > 0) ? cpu * 1e6 / static_cast<double>(f.received) : 0);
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
   auto [cpuLow, cpuHigh] = range(path.usPerUpdate);
   printf("    %-12s p99 %8.2f ms (%.2f-%.2f)  server CPU %6.2f s, %5.2f us an update (%.2f-%.2f)  %7.1f MB sent  %6.0f changes/s\n",
          path.name, Median(path.p99s), p99Low, p99High, Median(path.cpus), Median(path.usPerUpdate), cpuLow, cpuHigh,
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
                           {'p', &o->pushers},
                           {'l', &o->sync.sessions},
                           {'y', &o->sync.objects},
                           {'g', &o->sync.lateLoginRate}});
}

// Its swarm of sessions is closed when it returns; false when the sessions
// did not all connect.
bool RunObjectUpdates(Options options, BenchTarget &server, const std::vector<std::shared_ptr<Node>> &nodes)
{
   // An object changed twice before its batch leaves is sent once.
   options.changes = std::min(options.changes, options.objects);
   std::unordered_map<uint32_t, uint32_t> seqOfObject;
   for (size_t i = 0; i < nodes.size(); i++)
      seqOfObject[nodes[i]->getId()] = static_cast<uint32_t>(i);
   auto seqOf = [&seqOfObject](const OVCPMessage &msg)
   {
      auto it = seqOfObject.find(msg.getFieldAsUInt32(VID_OBJECT_ID));
      return (it != seqOfObject.end()) ? it->second : UINT32_MAX;
   };
   SessionSwarm swarm(options.threads);
   if (!swarm.connect(server.port(), options.sessions, true) || !server.admit(options.sessions))
   {
      fprintf(stderr, "notify-bench: the sessions did not all connect\n");
      return false;
   }
   FollowObjects();
   PathRuns update("update path", {CMD_OBJECT_UPDATE, seqOf, [&](uint32_t seq) { nodes[seq]->setModified(CHANGE_PROPERTIES, true); }});
   PathRuns raw("raw path", {CMD_OBJECT_UPDATE, seqOf, [&](uint32_t seq) { PostRawToAll(ObjectUpdate(nodes[seq].get())); }});
   double idleBefore = ProcessCpuSeconds();
   std::this_thread::sleep_for(std::chrono::seconds(1));
   double idle = ProcessCpuSeconds() - idleBefore;
   printf("UN-1: %d sessions of %d users, %d nodes, %d object changes a run at %d/s, %d pushing threads; idle, the process uses %.2f "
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
   double ratio = Median(update.usPerUpdate) / Median(raw.usPerUpdate);
   bool met = (ratio <= CPU_GOAL) && (update.dropped == 0);
   printf("    update / raw CPU an update %5.2fx, %d sessions dropped, %lld updates missing  (goal <= %.1fx, none dropped: %s)\n", ratio,
          update.dropped, static_cast<long long>(update.missing), CPU_GOAL, met ? "met" : "NOT met");
   if ((update.missing > 0) || (raw.missing > 0))
      printf("    the server kept %.0f (update) and %.0f (raw) of the %d changes a second asked; what it did not send in time is missing\n",
             Median(update.rates), Median(raw.rates), options.rate);
   return true;
}
} // namespace

int BenchMain(int argc, char *argv[])
{
   Options options;
   if (!ParseOptions(argc, argv, &options))
   {
      fprintf(stderr, "Usage: notify-bench [-n runs] [-s sessions] [-o objects] [-c changes per run] [-r changes per second] "
                      "[-t driver threads] [-p pushing threads] [-l syncing sessions] [-y synced objects] [-g late logins a second]\n");
      return 1;
   }
   std::unique_ptr<BenchTarget> server = StartSessionServerTarget(MODULE_CODE);
   if (server == nullptr)
   {
      fprintf(stderr, "notify-bench: the client sessions do not start\n");
      return 1;
   }
   std::vector<std::shared_ptr<Node>> nodes = InsertReadableBenchNodes(options.objects, FIRST_USER, USERS);
   if (!RunObjectUpdates(options, *server, nodes))
      return 1;
   options.sync.runs = options.runs;
   options.sync.threads = options.threads;
   return RunFullSync(server->port(), options.sync, &nodes) ? 0 : 1;
}
