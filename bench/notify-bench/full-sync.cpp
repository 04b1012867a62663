// UN-2: sessions (50) log in at once by password, as users of the user
// database, over the client port, each subscribes to "Core.Objects" and
// asks for the whole object tree with its node components (CMD_GET_OBJECTS),
// as a client does after login, the objects (100,000 nodes) readable
// through a group the users belong to; meanwhile further clients connect
// and log in one after another. The raw path, in the same run with fresh
// logged-in sessions and the same further logins, fills every object's
// message once for one user, without access checks or masking, and posts
// the whole list of blocks once to each session on its "POST/%u" queue.
// Each path's time runs from its first step (the logins; the encoding) to
// the last session's CMD_OBJECT_LIST_END; goal: the sync at most 2x the
// raw path's time, on the median of alternating runs. The users' password
// hashes are made cheap (1 MiB, 2 passes), so that hashing does not stand
// for the logins' cost.
#include "full-sync.h"

#include "bench-cpu-time.h"
#include "bench-nodes.h"
#include "bench-threads.h"
#include "median.h"
#include "session-swarm.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-index.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-security-passwords.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovcore-sessions-count.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>
#include <utility>

namespace
{
constexpr const char *PASSWORD = "Sync-bench-password-1";
constexpr int LATE_USERS = 10;
constexpr int LATE_LOGIN_THREADS = 2;
constexpr uint32_t RUN_LIMIT_MS = 300000;
constexpr uint32_t LOGIN_LIMIT_MS = 30000;
constexpr int SESSIONS_END_CHECKS = 1200;
constexpr int SESSIONS_END_INTERVAL_MS = 50;
constexpr double TIME_GOAL = 2.0;
const wchar_t *const SYNC_CHANNEL = L"Core.Objects";

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
   return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Users
{
   std::vector<std::wstring> syncing; // one a session
   std::vector<std::wstring> late;    // the further logins'
   std::set<uint32_t> syncingIds;
   uint32_t group = 0;
};

bool MakeUser(const std::wstring &name, uint32_t group, uint32_t *id)
{
   if ((CreateNewUser(name.c_str(), false, id) != RCC_SUCCESS) || (SetUserPassword(*id, PASSWORD, nullptr, false) != RCC_SUCCESS))
      return false;
   UpdateUserGroupMembership(*id, 1, &group);
   return true;
}

bool MakeUsers(int sessions, Users *users)
{
   ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", 1024, true);
   ConfigWriteInt(L"Server.Security.PasswordHash.TimeCost", 2, true);
   if (!InitIdTable() || !LoadUsers() || (CreateNewUser(L"sync-operators", true, &users->group) != RCC_SUCCESS))
      return false;
   for (int i = 0; i < sessions + LATE_USERS; i++)
   {
      bool late = (i >= sessions);
      std::wstring name = (late ? L"sync-late-" : L"sync-user-") + std::to_wstring(i);
      uint32_t id;
      if (!MakeUser(name, users->group, &id))
         return false;
      (late ? users->late : users->syncing).push_back(name);
      if (!late)
         users->syncingIds.insert(id);
   }
   return true;
}

void GrantToGroup(std::vector<std::shared_ptr<Node>> *nodes, int objects, uint32_t group)
{
   for (const std::shared_ptr<Node> &node : *nodes)
      node->setUserAccess(group, ACCESS_READ);
   for (int i = static_cast<int>(nodes->size()); i < objects; i++)
      nodes->push_back(InsertBenchNode(i, [group](Node *node) { node->setUserAccess(group, ACCESS_READ); }));
}

// A run's sessions are fresh ones: those of the last run end first, so that
// none of them is sent to.
bool WaitForNoSessions()
{
   for (int i = 0; i < SESSIONS_END_CHECKS; i++)
   {
      if (GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) == 0)
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(SESSIONS_END_INTERVAL_MS));
   }
   return false;
}

OVCPMessage LoginRequest(const std::wstring &name, uint32_t requestId)
{
   OVCPMessage msg(CMD_LOGIN, requestId);
   msg.setField(VID_LOGIN_NAME, name.c_str());
   msg.setFieldFromUtf8String(VID_PASSWORD, PASSWORD);
   msg.setField(VID_AUTH_TYPE, static_cast<int16_t>(0));
   msg.setField(VID_CLIENT_INFO, L"notify-bench");
   msg.setField(VID_OS_INFO, L"Linux");
   msg.setField(VID_CLIENT_LIBRARY_VERSION, L"5.1.0");
   msg.setField(VID_CLIENT_TYPE, static_cast<uint16_t>(0));
   return msg;
}

// Clients that connect, log in and leave, at that rate shared by a few
// threads, until stopped. A session the server ended stays registered
// until its key exchange's time-out has passed (30 s), and such sessions
// count against the session limit: the rate is kept low enough that they
// stay far below it.
class LateLogins
{
 public:
   LateLogins(uint16_t port, const std::vector<std::wstring> &users, int perSecond)
   {
      auto interval = std::chrono::microseconds(1000000 * LATE_LOGIN_THREADS / std::max(1, perSecond));
      for (int t = 0; t < LATE_LOGIN_THREADS; t++)
         m_threads.emplace_back([this, port, &users, t, interval] { loop(port, users, t, interval); });
   }
   ~LateLogins() { stop(); }

   void stop()
   {
      m_stop = true;
      for (std::thread &thread : m_threads)
         thread.join();
      m_threads.clear();
   }
   int succeeded() const { return m_succeeded.load(); }
   int failed() const { return m_failed.load(); }
   double cpuSeconds() const { return m_cpuSeconds.load(); }

 private:
   void loop(uint16_t port, const std::vector<std::wstring> &users, int thread, std::chrono::microseconds interval)
   {
      double cpuStart = ThreadCpuSeconds();
      auto due = Clock::now();
      for (size_t i = static_cast<size_t>(thread); !m_stop; i += LATE_LOGIN_THREADS)
      {
         std::this_thread::sleep_until(due);
         due += interval;
         OVCPTestClient client;
         OVCPMessage login = LoginRequest(users[i % users.size()], 0);
         std::unique_ptr<OVCPMessage> reply;
         if (client.connect(InetAddress::LOOPBACK, port) && (client.startEncryption() == RCC_SUCCESS))
            reply = client.request(&login);
         (((reply != nullptr) && (reply->getFieldAsUInt32(VID_RCC) == RCC_SUCCESS)) ? m_succeeded : m_failed)++;
      }
      double used = ThreadCpuSeconds() - cpuStart;
      for (double sum = m_cpuSeconds; !m_cpuSeconds.compare_exchange_weak(sum, sum + used);)
         ;
   }

   std::atomic<bool> m_stop{false};
   std::atomic<int> m_succeeded{0}, m_failed{0};
   std::atomic<double> m_cpuSeconds{0};
   std::vector<std::thread> m_threads;
};

struct RunFigures
{
   double seconds = 0;
   double serverCpu = 0;
   double driverCpu = 0; // the swarm's reading threads
   double megabytes = 0;
   int64_t objectsReceived = 0; // by all sessions
   int unfinished = 0;
   int lateLogins = 0;
   int lateFailures = 0;
   double lastStart = 0; // the latest a session's objects began to come
};

// What a session of the swarm is waiting for.
struct SyncState
{
   enum Step
   {
      LOGIN,
      SUBSCRIBE,
      OBJECTS
   } step = LOGIN;
   uint32_t requestId = 0;
   int64_t objects = 0;
   Clock::time_point firstObject; // when its objects began to come
};

void SendNext(OVCPTestClient &client, SyncState *state, OVCPMessage *msg)
{
   msg->setId(client.newRequestId());
   state->requestId = msg->getId();
   client.send(*msg);
}

// The client's side of login, subscription and full sync; true when its
// object list ended (or a step was refused).
bool SyncArrived(OVCPTestClient &client, SyncState *state)
{
   while (std::unique_ptr<OVCPMessage> msg = client.takeReply(state->requestId))
   {
      if (state->step == SyncState::OBJECTS)
      {
         if ((msg->getCode() == CMD_OBJECT) && (state->objects++ == 0))
            state->firstObject = Clock::now();
         else if (msg->getCode() == CMD_OBJECT_LIST_END)
            return true;
         continue;
      }
      if (msg->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS)
         return true;
      if (state->step == SyncState::LOGIN)
      {
         OVCPMessage subscribe(CMD_CHANGE_SUBSCRIPTION, 0);
         subscribe.setField(VID_NAME, SYNC_CHANNEL);
         subscribe.setField(VID_OPERATION, static_cast<uint16_t>(1));
         state->step = SyncState::SUBSCRIBE;
         SendNext(client, state, &subscribe);
      }
      else
      {
         OVCPMessage sync(CMD_GET_OBJECTS, 0);
         sync.setField(VID_SYNC_NODE_COMPONENTS, true);
         sync.setField(VID_TIMESTAMP, static_cast<uint32_t>(0));
         state->step = SyncState::OBJECTS;
         SendNext(client, state, &sync);
      }
   }
   return false;
}

// Figures of a path's timed part: the process's CPU less the driver's and
// the late clients' own, and what the swarm's sockets received.
template <typename Timed> RunFigures Measure(SessionSwarm &swarm, uint16_t port, const Users &users, int lateLoginRate, Timed timed)
{
   LateLogins late(port, users.late, lateLoginRate);
   uint64_t bytesBefore = swarm.bytesReceived();
   double cpuBefore = ProcessCpuSeconds();
   auto start = Clock::now();
   RunFigures figures;
   DriveFigures drive = timed(&figures, start);
   figures.seconds = SecondsSince(start);
   late.stop();
   figures.serverCpu = ProcessCpuSeconds() - cpuBefore - drive.driverCpuSeconds - late.cpuSeconds();
   figures.driverCpu = drive.driverCpuSeconds;
   figures.megabytes = static_cast<double>(swarm.bytesReceived() - bytesBefore) / 1e6;
   figures.unfinished = static_cast<int>(drive.unfinished);
   figures.lateLogins = late.succeeded();
   figures.lateFailures = late.failed();
   return figures;
}

RunFigures SyncRun(SessionSwarm &swarm, uint16_t port, const Users &users, int lateLoginRate)
{
   std::vector<SyncState> states(swarm.size());
   return Measure(swarm, port, users, lateLoginRate,
                  [&](RunFigures *figures, Clock::time_point start)
                  {
                     DriveFigures drive = swarm.drive(
                         [&](size_t i, OVCPTestClient &client)
                         {
                            OVCPMessage login = LoginRequest(users.syncing[i % users.syncing.size()], 0);
                            SendNext(client, &states[i], &login);
                         },
                         [&](size_t i, OVCPTestClient &client) { return SyncArrived(client, &states[i]); }, RUN_LIMIT_MS);
                     for (const SyncState &state : states)
                     {
                        figures->objectsReceived += state.objects;
                        figures->lastStart =
                            std::max(figures->lastStart, std::chrono::duration<double>(state.firstObject - start).count());
                     }
                     return drive;
                  });
}

// Every object a full sync may send, each message filled once, as blocks
// the sessions' queues send as they are; freed when the last send is done.
class EncodedObjects
{
 public:
   explicit EncodedObjects(uint32_t userId)
   {
      std::unique_ptr<SharedObjectArray<NetObj>> objects =
          g_idxObjectById.getObjects([](NetObj *object) { return !object->isDeleted() && !object->isUnpublished(); });
      OVCPMessage msg(CMD_OBJECT, 0);
      for (const std::shared_ptr<NetObj> &object : *objects)
      {
         object->fillMessage(&msg, userId, true);
         m_blocks.push_back(msg.serialize(false));
         msg.deleteAllFields();
      }
      msg.setCode(CMD_OBJECT_LIST_END);
      m_blocks.push_back(msg.serialize(false));
   }
   ~EncodedObjects()
   {
      for (OVCP_MESSAGE *block : m_blocks)
         MemFree(block);
   }
   EncodedObjects(const EncodedObjects &) = delete;
   EncodedObjects &operator=(const EncodedObjects &) = delete;

   const std::vector<OVCP_MESSAGE *> &blocks() const { return m_blocks; }

 private:
   std::vector<OVCP_MESSAGE *> m_blocks;
};

// One post to each syncing user's session: a task on its ordered queue
// that sends every block.
void PostToEach(const std::shared_ptr<EncodedObjects> &encoded, const std::set<uint32_t> &userIds)
{
   EnumerateClientSessions(
       [&](ClientSession *session)
       {
          if (!session->isAuthenticated() || session->isClosing() || (userIds.count(session->getUserId()) == 0))
             return;
          session->incPendingRequests();
          wchar_t key[32];
          swprintf(key, 32, L"POST/%u", static_cast<uint32_t>(session->getId()));
          ThreadPoolExecuteSerialized(g_clientThreadPool, key,
                                      [session, encoded]()
                                      {
                                         for (const OVCP_MESSAGE *block : encoded->blocks())
                                            session->sendRawMessage(block);
                                         session->decPendingRequests();
                                      });
       });
}

// The swarm logged in, untimed, as the raw path's sessions start.
bool LogIn(SessionSwarm &swarm, const Users &users)
{
   std::vector<SyncState> states(swarm.size());
   std::atomic<int> refused{0};
   DriveFigures drive = swarm.drive(
       [&](size_t i, OVCPTestClient &client)
       {
          OVCPMessage login = LoginRequest(users.syncing[i % users.syncing.size()], 0);
          SendNext(client, &states[i], &login);
       },
       [&](size_t i, OVCPTestClient &client)
       {
          std::unique_ptr<OVCPMessage> reply = client.takeReply(states[i].requestId);
          if ((reply != nullptr) && (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS))
             refused++;
          return reply != nullptr;
       },
       LOGIN_LIMIT_MS);
   return (drive.unfinished == 0) && (refused == 0);
}

RunFigures RawRun(SessionSwarm &swarm, uint16_t port, const Users &users, int lateLoginRate, uint32_t fillUserId)
{
   std::vector<int64_t> objects(swarm.size(), 0);
   std::vector<Clock::time_point> firstObjects(swarm.size());
   return Measure(swarm, port, users, lateLoginRate,
                  [&](RunFigures *figures, Clock::time_point start)
                  {
                     std::thread poster([&] { PostToEach(std::make_shared<EncodedObjects>(fillUserId), users.syncingIds); });
                     DriveFigures drive = swarm.drive([](size_t, OVCPTestClient &) {},
                                                      [&](size_t i, OVCPTestClient &client)
                                                      {
                                                         while (client.takeUnsolicited(CMD_OBJECT) != nullptr)
                                                            if (objects[i]++ == 0)
                                                               firstObjects[i] = Clock::now();
                                                         return client.takeUnsolicited(CMD_OBJECT_LIST_END) != nullptr;
                                                      },
                                                      RUN_LIMIT_MS);
                     poster.join();
                     for (size_t i = 0; i < objects.size(); i++)
                     {
                        figures->objectsReceived += objects[i];
                        figures->lastStart = std::max(figures->lastStart, std::chrono::duration<double>(firstObjects[i] - start).count());
                     }
                     return drive;
                  });
}

struct SyncPathRuns
{
   explicit SyncPathRuns(const char *pathName) : name(pathName) {}

   const char *name;
   std::vector<double> seconds, cpus, megabytes, lateRates, lastStarts;
   int unfinished = 0;
   int lateFailures = 0;
   int64_t objectsShort = 0; // objects a session of the path did not receive
};

void Record(SyncPathRuns *path, const RunFigures &f, int sessions, int objects)
{
   path->seconds.push_back(f.seconds);
   path->cpus.push_back(f.serverCpu);
   path->megabytes.push_back(f.megabytes);
   path->lateRates.push_back(f.lateLogins / f.seconds);
   path->lastStarts.push_back(f.lastStart);
   path->unfinished += f.unfinished;
   path->lateFailures += f.lateFailures;
   path->objectsShort += static_cast<int64_t>(sessions) * objects - f.objectsReceived;
   printf("    %-10s %7.2f s (last session's objects from %.2f s)  server CPU %7.2f s (driver %.2f s)  %8.1f MB sent  %lld objects received  %d late logins (%.1f/s, %d failed)  %d sessions "
          "unfinished\n",
          path->name, f.seconds, f.lastStart, f.serverCpu, f.driverCpu, f.megabytes, static_cast<long long>(f.objectsReceived), f.lateLogins,
          path->lateRates.back(), f.lateFailures, f.unfinished);
   fflush(stdout);
}

void PrintSyncSummary(const SyncPathRuns &path)
{
   auto [low, high] = std::minmax_element(path.seconds.begin(), path.seconds.end());
   printf("    %-10s %7.2f s (%.2f-%.2f; last session's objects from %.2f s)  server CPU %7.2f s  %8.1f MB sent  %.1f late logins/s; %d unfinished, %lld objects short, %d "
          "late logins failed\n",
          path.name, Median(path.seconds), *low, *high, Median(path.lastStarts), Median(path.cpus), Median(path.megabytes), Median(path.lateRates), path.unfinished,
          static_cast<long long>(path.objectsShort), path.lateFailures);
}

int CountSyncedObjects()
{
   return static_cast<int>(
       g_idxObjectById.getObjects([](NetObj *object) { return !object->isDeleted() && !object->isUnpublished(); })->size());
}
} // namespace

bool RunFullSync(uint16_t port, const FullSyncOptions &options, std::vector<std::shared_ptr<Node>> *nodes)
{
   Users users;
   if (!WaitForNoSessions() || !MakeUsers(options.sessions, &users))
   {
      fprintf(stderr, "notify-bench: the full sync's users cannot be made\n");
      return false;
   }
   GrantToGroup(nodes, options.objects, users.group);
   int objects = CountSyncedObjects();
   uint32_t fillUserId = *users.syncingIds.begin();
   printf("UN-2: %d sessions of %d users log in at once and sync %d objects while %d clients a second log in; password hashes of 1 MiB "
          "and 2 passes\n",
          options.sessions, static_cast<int>(users.syncing.size()), objects, options.lateLoginRate);
   SyncPathRuns sync("full sync"), raw("raw path");
   for (int run = 0; run < options.runs * 2; run++)
   {
      if (run % 2 == 0)
         printf("  run %d\n", run / 2 + 1);
      // Alternate the order so neither path always runs on a warmer machine.
      bool syncTurn = ((run / 2) % 2 == 0) == (run % 2 == 0);
      SessionSwarm swarm(options.threads);
      if (!WaitForNoSessions() || !swarm.connect(port, options.sessions, true) || (!syncTurn && !LogIn(swarm, users)))
      {
         fprintf(stderr, "notify-bench: the full sync's sessions did not all connect and log in\n");
         return false;
      }
      if (syncTurn)
         Record(&sync, SyncRun(swarm, port, users, options.lateLoginRate), options.sessions, objects);
      else
         Record(&raw, RawRun(swarm, port, users, options.lateLoginRate, fillUserId), options.sessions, objects);
   }
   printf("  median of %d runs (range)\n", options.runs);
   PrintSyncSummary(sync);
   PrintSyncSummary(raw);
   double ratio = Median(sync.seconds) / Median(raw.seconds);
   bool complete = (sync.unfinished == 0) && (sync.objectsShort == 0);
   printf("    full sync / raw time %5.2fx, CPU %5.2fx  (goal <= %.1fx, every object to every session: %s)\n", ratio,
          Median(sync.cpus) / Median(raw.cpus), TIME_GOAL, ((ratio <= TIME_GOAL) && complete) ? "met" : "NOT met");
   return true;
}
