// Speed of the update push beside the raw work it stands on, in one run.
//
// PB-1, the producer's cost: sessions (100) of the test client follow
// "Core.Objects" as users who may read the nodes (5,000); a burst of
// changes (50,000, the nodes by turns) goes through every session's
// onObjectChange on the producer's thread, beside the same number of ID
// insertions into as many mutex-guarded sets; goal: the burst at most 2x
// the insertions' time.
//
// PB-2, one batch run: a session holds that many changed nodes (1,900) and
// sends them in one sendObjectUpdates run, the access check and the
// masking included, beside the same nodes filled with NetObj::fillMessage
// and sent once without them; each path's rate runs from the first
// object's arrival at the client to the last's; goal: the batch at least
// 0.7 of the raw rate.
//
// Both on the median of alternating runs.
//   push-bench [-n runs] [-s sessions] [-o nodes] [-c changes] [-b batch] [-t driver threads]
#include "bench-core-main.h"
#include "bench-cpu-time.h"
#include "bench-int-options.h"
#include "bench-nodes.h"
#include "bench-target.h"
#include "median.h"
#include "session-swarm.h"

#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovmutex.h>
#include <ovrcc.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

namespace
{
// A code outside the command table; the bench sends no module request.
constexpr uint16_t MODULE_CODE = 0x7E03;
constexpr uint32_t FIRST_USER = 100;
constexpr int USERS = 10;
constexpr uint32_t ARRIVAL_LIMIT_MS = 30000;
constexpr int DRAIN_ROUNDS = 100;
constexpr uint32_t DRAIN_QUIET_MS = 300;
constexpr uint32_t DRAIN_LIMIT_MS = 60000;
constexpr uint32_t BATCH_DELAY_MS = 200;
constexpr int SESSIONS_END_CHECKS = 1200;
constexpr int SESSIONS_END_INTERVAL_MS = 50;
constexpr double PRODUCER_GOAL = 2.0;
constexpr double RATE_GOAL = 0.7;
const wchar_t *const OBJECTS_CHANNEL = L"Core.Objects";

using Clock = std::chrono::steady_clock;

struct Options
{
   int runs = 5;
   int sessions = 100;
   int objects = 5000;
   int changes = 50000;
   int batch = 1900;
   int threads = 6;
};

double SecondsSince(Clock::time_point start)
{
   return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a login, the object list and the subscription would leave.
void FollowObjects(ClientSession *session, uint32_t userId)
{
   session->setUserForTest(userId, 0);
   session->subscribeForTest(OBJECTS_CHANNEL);
   session->setFlag(CS_FLAG_OBJECTS_SENT);
}

int32_t PendingWork()
{
   int32_t pending = 0;
   EnumerateClientSessions([&pending](ClientSession *session) { pending += session->getPendingRequests(); });
   return pending;
}

// Reads what the batches still send until they are done (bounded), so that
// a run's batches do not fall into the next.
void Drain(SessionSwarm &swarm)
{
   for (int i = 0; (i < DRAIN_ROUNDS) && (PendingWork() > 0); i++)
      swarm.discardArrived(DRAIN_QUIET_MS, DRAIN_LIMIT_MS);
}

// The producer's time, and in *cpu the part of it it ran rather than waited.
double ChangeBurst(const Options &options, const std::vector<std::shared_ptr<Node>> &nodes, double *cpu)
{
   Clock::time_point start = Clock::now();
   double cpuStart = ThreadCpuSeconds();
   for (int i = 0; i < options.changes; i++)
   {
      const std::shared_ptr<Node> &node = nodes[static_cast<size_t>(i) % nodes.size()];
      EnumerateClientSessions([&node](ClientSession *session) { session->onObjectChange(node, false); });
   }
   *cpu = ThreadCpuSeconds() - cpuStart;
   return SecondsSince(start);
}

struct GuardedSet
{
   Mutex lock;
   std::set<uint32_t> ids;
};

double PlainInsertions(const Options &options, const std::vector<std::shared_ptr<Node>> &nodes)
{
   std::vector<GuardedSet> sets(static_cast<size_t>(options.sessions));
   Clock::time_point start = Clock::now();
   for (int i = 0; i < options.changes; i++)
   {
      uint32_t id = nodes[static_cast<size_t>(i) % nodes.size()]->getId();
      for (GuardedSet &set : sets)
      {
         LockGuard guard(set.lock);
         set.ids.insert(id);
      }
   }
   return SecondsSince(start);
}

bool RunProducer(const Options &options, BenchTarget &server, const std::vector<std::shared_ptr<Node>> &nodes)
{
   SessionSwarm swarm(options.threads);
   // The key exchange is the first message a session must send in time.
   if (!swarm.connect(server.port(), options.sessions, true) || !server.admit(options.sessions))
   {
      fprintf(stderr, "push-bench: the sessions did not all connect\n");
      return false;
   }
   int index = 0;
   EnumerateClientSessions([&index](ClientSession *session)
                           { FollowObjects(session, FIRST_USER + static_cast<uint32_t>(index++ % USERS)); });
   printf("PB-1: %d sessions of %d users, %d nodes, bursts of %d changes\n", options.sessions, USERS, options.objects, options.changes);
   std::vector<double> burst, burstCpu, plain;
   for (int run = 0; run < options.runs; run++)
   {
      // Alternate the order so neither side always runs on a warmer machine.
      bool burstFirst = (run % 2 == 0);
      if (!burstFirst)
         plain.push_back(PlainInsertions(options, nodes));
      double cpu = 0;
      burst.push_back(ChangeBurst(options, nodes, &cpu));
      burstCpu.push_back(cpu);
      Drain(swarm);
      if (burstFirst)
         plain.push_back(PlainInsertions(options, nodes));
      printf("  run %d  onObjectChange burst %8.1f ms (%8.1f ms CPU)  plain insertions %8.1f ms\n", run + 1, burst.back() * 1000,
             burstCpu.back() * 1000, plain.back() * 1000);
      fflush(stdout);
   }
   double ratio = Median(burst) / Median(plain);
   printf("  median  burst %8.1f ms (%8.1f ms CPU)  insertions %8.1f ms  burst / insertions %5.2fx  (goal <= %.1fx: %s)\n",
          Median(burst) * 1000, Median(burstCpu) * 1000, Median(plain) * 1000, ratio, PRODUCER_GOAL, (ratio <= PRODUCER_GOAL) ? "met" : "NOT met");
   return true;
}

// Objects a second from the first update's arrival to the last's; 0 when
// not all of them came.
double ArrivalRate(OVCPTestClient &client, int count)
{
   Clock::time_point first;
   for (int i = 0; i < count; i++)
   {
      if (client.waitForUnsolicited(CMD_OBJECT_UPDATE, ARRIVAL_LIMIT_MS) == nullptr)
         return 0;
      if (i == 0)
         first = Clock::now();
   }
   double span = SecondsSince(first);
   return (span > 0) ? (count - 1) / span : 0;
}

double BatchRun(OVCPTestClient &client, ClientSession *session, const std::vector<std::shared_ptr<Node>> &nodes, int count)
{
   session->setObjectUpdatePaceForTest(static_cast<uint32_t>(count), BATCH_DELAY_MS);
   for (int i = 0; i < count; i++)
      session->onObjectChange(nodes[static_cast<size_t>(i)], false);
   return ArrivalRate(client, count);
}

// Sent from a thread of its own, as the batch is, while the client reads.
double RawRun(OVCPTestClient &client, ClientSession *session, const std::vector<std::shared_ptr<Node>> &nodes, int count)
{
   std::thread sender(
       [&]
       {
          OVCPMessage msg(CMD_OBJECT_UPDATE, 0);
          for (int i = 0; i < count; i++)
          {
             nodes[static_cast<size_t>(i)]->fillMessage(&msg, session->getUserId(), true);
             session->sendMessage(msg);
             msg.deleteAllFields();
          }
       });
   double rate = ArrivalRate(client, count);
   sender.join();
   return rate;
}

// The session of a client connected once the earlier sessions ended (their
// identifiers are reused); null when it could not be made.
ClientSession *OnlySession(BenchTarget &server, OVCPTestClient &client)
{
   for (int i = 0; (i < SESSIONS_END_CHECKS) && (OpenClientSessions() > 0); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(SESSIONS_END_INTERVAL_MS));
   // Unencrypted, so that the client's decryption does not bound either
   // rate; a keep-alive is the first message a session must send in time.
   if ((OpenClientSessions() > 0) || !client.connect(InetAddress::LOOPBACK, server.port()) ||
       (client.requestRcc(CMD_KEEPALIVE) != RCC_SUCCESS) || !server.admit(1))
      return nullptr;
   ClientSession *only = nullptr;
   EnumerateClientSessions([&only](ClientSession *session) { only = session; });
   return only;
}

bool RunBatch(const Options &options, BenchTarget &server, const std::vector<std::shared_ptr<Node>> &nodes)
{
   OVCPTestClient client;
   ClientSession *session = OnlySession(server, client);
   if (session == nullptr)
   {
      fprintf(stderr, "push-bench: the batch session did not connect\n");
      return false;
   }
   FollowObjects(session, FIRST_USER);
   printf("PB-2: one session, batches of %d nodes its user may read but not modify\n", options.batch);
   std::vector<double> batch, raw;
   for (int run = 0; run < options.runs; run++)
   {
      bool batchFirst = (run % 2 == 0);
      if (!batchFirst)
         raw.push_back(RawRun(client, session, nodes, options.batch));
      batch.push_back(BatchRun(client, session, nodes, options.batch));
      if (batchFirst)
         raw.push_back(RawRun(client, session, nodes, options.batch));
      printf("  run %d  batch %9.0f objects/s  raw %9.0f objects/s\n", run + 1, batch.back(), raw.back());
      fflush(stdout);
   }
   double ratio = Median(batch) / Median(raw);
   printf("  median  batch %9.0f objects/s  raw %9.0f objects/s  batch / raw %5.2f  (goal >= %.1f: %s)\n", Median(batch), Median(raw),
          ratio, RATE_GOAL, (ratio >= RATE_GOAL) ? "met" : "NOT met");
   return true;
}

bool ParseOptions(int argc, char *argv[], Options *o)
{
   return ParseIntOptions(argc, argv,
                          {{'n', &o->runs}, {'s', &o->sessions}, {'o', &o->objects}, {'c', &o->changes}, {'b', &o->batch}, {'t', &o->threads}});
}
} // namespace

int BenchMain(int argc, char *argv[])
{
   Options options;
   if (!ParseOptions(argc, argv, &options) || (options.batch > options.objects) || (options.objects <= 0))
   {
      fprintf(stderr, "Usage: push-bench [-n runs] [-s sessions] [-o nodes] [-c changes] [-b batch, at most the nodes] [-t driver threads]\n");
      return 1;
   }
   std::unique_ptr<BenchTarget> server = StartSessionServerTarget(MODULE_CODE);
   if (server == nullptr)
   {
      fprintf(stderr, "push-bench: the client sessions do not start\n");
      return 1;
   }
   // Readable, not modifiable: the batch masks the credentials.
   std::vector<std::shared_ptr<Node>> nodes = InsertReadableBenchNodes(options.objects, FIRST_USER, USERS);
   // The producer's sessions are all that follow the objects while it runs; the batch session connects once they ended.
   return (RunProducer(options, *server, nodes) && RunBatch(options, *server, nodes)) ? 0 : 1;
}
