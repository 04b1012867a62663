// The server side: the database made, the server started, the objects,
// items and values put in through its web API, and the server started
// again on what it stored.
#include "server-side.h"

#include "bench-dataset.h"
#include "orvaned-process.h"
#include "web-api-client.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace
{
// The infrastructure services' root, where the benchmark's objects go.
constexpr uint32_t SERVICE_ROOT_ID = 2;
constexpr int CREATING_THREADS = 8;
constexpr int PUSHED_PER_REQUEST = 1000;
// Past the month of history, or the housekeeper could take the oldest values.
constexpr const char *RETENTION_DAYS = "365";
// Loading and saving 20,000 objects: guards against a hang only.
constexpr int SERVER_WAIT_S = 300;
constexpr int SETUP_REQUEST_TIMEOUT_S = 60;
} // namespace

// All that one server needs, kept over its two starts: the config, log path and password from
// MakeDatabase serve both, while the process and the port are set anew by StartServer.
struct ServerProcess
{
   // Declared first, so destroyed last: the process member goes before the folder that holds its
   // config, log and data.
   TestFolder folder;
   std::string config;
   std::string log;
   std::unique_ptr<OrvanedProcess> process;
   WebEndpoint endpoint{"127.0.0.1", 0};
   std::string password;
};

namespace
{
const Environment &ServerEnvironment()
{
   // Built on the first call and shared by the database tool's runs and both server starts.
   static const Environment environment = {std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR};
   return environment;
}

// Fills in log, config and password, which StartServer reads, so it has to come first.
bool MakeDatabase(ServerProcess *server, const ServerDatabase &database)
{
   server->log = server->folder.path("orvaned.log");
   std::string settings = ServerDatabaseSettings(database, server->folder.path("orvane.db"));
   // The database settings must stand before the [RESTAPI] header to belong to [server]. With Port
   // = 0 the port is not known beforehand, which is why StartServer reads it from the log.
   server->config = server->folder.writeFile(
       "orvaned.conf", "[server]\n" + settings + "LogFile = " + server->log + "\nDataDirectory = " + server->folder.path("data") +
                           "\nLocalAdminInterface = no\nCreateCrashDumps = no\nModule = restapi\n[RESTAPI]\nPort = 0\nAddress = 127.0.0.1\n");
   RunResult init = RunOrvaned({"-c", server->config, "init", database.kind}, server->folder, ServerEnvironment(), OVDBMGR_PATH);
   RunResult set = RunOrvaned({"-c", server->config, "set", "Client.ListenerPort", "0"}, server->folder, ServerEnvironment(), OVDBMGR_PATH);
   // The administrator's password is found only in what the init command prints; an empty one
   // counts as failure, since no login could follow.
   server->password = InitialAdminPassword(init.output);
   if ((init.exitCode == 0) && (set.exitCode == 0) && !server->password.empty())
      return true;
   fprintf(stderr, "restapi-bench: the database cannot be made: %s%s\n", init.output.c_str(), set.output.c_str());
   return false;
}

// Started and logged in; the log holds one start's lines, so the port read is this start's.
bool StartServer(ServerProcess *server, std::string *token)
{
   // A line left from the former start would end the wait below at once and give that start's
   // port.
   remove(server->log.c_str());
   server->process = std::make_unique<OrvanedProcess>(std::vector<std::string>{"-c", server->config, "-D", "0"}, server->folder,
                                                      ServerEnvironment());
   if (!WaitForFileText(server->log, "Web API initialized on ", SERVER_WAIT_S))
   {
      fprintf(stderr, "restapi-bench: the server does not start: %s\n", ReadFile(server->log).substr(0, 4000).c_str());
      return false;
   }
   // Must precede the login, which goes to this endpoint.
   server->endpoint.port = LoggedWebApiPort(ReadFile(server->log));
   *token = WebLogin(server->endpoint, server->password);
   if (!token->empty())
      return true;
   fprintf(stderr, "restapi-bench: the administrator's login is refused\n");
   return false;
}

// True only for exit code 0 within the wait. The process object is dropped either way, so a later
// StopServerSide does not send "down" a second time.
bool StopServer(ServerProcess *server)
{
   server->process->sendLine("down");
   bool stopped = (server->process->waitForExit(SERVER_WAIT_S) == 0);
   server->process.reset();
   return stopped;
}

// Returns the new object's id, or 0 for any reply but 201; callers take 0 as failure. The name
// goes into the JSON unescaped, so it must hold no quotes, backslashes or control characters.
uint32_t CreateObject(const ServerProcess &server, const std::string &token, const char *objectClass, const std::string &name, uint32_t parentId)
{
   WebReply reply = WebRequest(server.endpoint, "POST", "/v1/objects", token,
                               std::string("{\"class\":\"") + objectClass + "\",\"name\":\"" + name +
                                   "\",\"parentId\":" + std::to_string(parentId) + "}",
                               SETUP_REQUEST_TIMEOUT_S);
   return (reply.status == 201) ? LocatedId(reply) : 0;
}

// Same contract as CreateObject: 0 means failure, and the name is not escaped.
uint32_t CreatePushItem(const ServerProcess &server, const std::string &token, uint32_t objectId, const std::string &name)
{
   WebReply reply = WebRequest(server.endpoint, "POST", "/v1/objects/" + std::to_string(objectId) + "/data-collection/configuration", token,
                               "{\"type\":\"item\",\"name\":\"" + name + "\",\"origin\":\"push\",\"dataType\":\"int32\",\"retention\":\"" +
                                   RETENTION_DAYS + "\"}",
                               SETUP_REQUEST_TIMEOUT_S);
   return (reply.status == 201) ? LocatedItemId(reply) : 0;
}

// The calls 0..count-1 spread over the threads; false when one failed.
bool InParallel(int count, const std::function<bool(int)> &call)
{
   // The threads draw their numbers from this counter, so no number is called twice. With a count
   // of 3, the draws 0, 1 and 2 are called and a draw of 3 or more ends its thread.
   std::atomic<int> next{0};
   std::atomic<bool> failed{false};
   std::vector<std::thread> threads;
   for (int t = 0; t < CREATING_THREADS; t++)
      threads.emplace_back(
          [&]
          {
             // After a failure no further call begins, but those under way in other threads run to
             // their end.
             for (int n = next++; (n < count) && !failed; n = next++)
                if (!call(n))
                   failed = true;
          });
   // The threads hold references to this function's locals and to the caller's call, so all must
   // end before it returns. Joining also makes what the calls wrote visible to the caller.
   for (std::thread &thread : threads)
      thread.join();
   return !failed;
}

bool CreateSearchObjects(const ServerProcess &server, const std::string &token, uint32_t topId)
{
   // Sized beforehand, so that each call writes an element of its own and needs no lock.
   // SEARCH_OBJECTS must be a multiple of OBJECTS_PER_GROUP, or the last objects would index past
   // the end.
   std::vector<uint32_t> groups(SEARCH_OBJECTS / OBJECTS_PER_GROUP);
   // The && makes the second round wait for the first: the objects need their groups' ids as
   // parents.
   return InParallel(static_cast<int>(groups.size()),
                     [&](int g)
                     { return (groups[g] = CreateObject(server, token, "Container", "bench-group-" + std::to_string(g), topId)) != 0; }) &&
          InParallel(SEARCH_OBJECTS, [&](int n)
                     { return CreateObject(server, token, "Container", SearchObjectName(n), groups[n / OBJECTS_PER_GROUP]) != 0; });
}

// One element of a push: the item, its value and its time (seconds).
std::string PushElement(const ItemRef &item, int value, int64_t time)
{
   return "{\"objectId\":" + std::to_string(item.objectId) + ",\"dciId\":" + std::to_string(item.dciId) +
          ",\"value\":" + std::to_string(value) + ",\"timestamp\":" + std::to_string(time) + "}";
}

// The elements made by element(0..count-1), pushed in order a request of them at a time.
bool PushInOrder(const ServerProcess &server, const std::string &token, int64_t count, const std::function<std::string(int64_t)> &element)
{
   // A count of 2,500 makes three requests: 0 to 999, 1000 to 1999 and 2000 to 2499. A count of 0
   // sends nothing and succeeds.
   for (int64_t first = 0; first < count; first += PUSHED_PER_REQUEST)
   {
      std::string body = "[";
      // The comma goes before every element but the request's first, so the array has none
      // trailing.
      for (int64_t n = first; (n < count) && (n < first + PUSHED_PER_REQUEST); n++)
         body += ((n > first) ? "," : "") + element(n);
      if (WebRequest(server.endpoint, "POST", "/v1/push-data", token, body + "]", SETUP_REQUEST_TIMEOUT_S).status != 204)
         return false;
   }
   return true;
}

// Goes from parents to children to values, since each step needs the ids of the one before. It
// stops at the first failure and leaves what was already created.
bool PutIn(const ServerProcess &server, const std::string &token, int64_t historyEnd, ServerSide *side)
{
   uint32_t topId = CreateObject(server, token, "Container", "bench objects", SERVICE_ROOT_ID);
   uint32_t historyId = CreateObject(server, token, "Collector", "bench history", topId);
   uint32_t lastId = CreateObject(server, token, "Collector", "bench last values", topId);
   if ((topId == 0) || (historyId == 0) || (lastId == 0) || !CreateSearchObjects(server, token, topId))
      return false;
   side->topId = topId;
   side->minutes = {historyId, CreatePushItem(server, token, historyId, "history")};
   side->sparse = {historyId, CreatePushItem(server, token, historyId, "sparse")};
   // Full length before the threads start: each then fills in only its own element's dciId, and 0
   // stays the mark of an item not created.
   side->lastValues.assign(LAST_VALUE_ITEMS, ItemRef{lastId, 0});
   if ((side->minutes.dciId == 0) || (side->sparse.dciId == 0) ||
       !InParallel(LAST_VALUE_ITEMS,
                   [&](int i) { return (side->lastValues[i].dciId = CreatePushItem(server, token, lastId, "pushed-" + std::to_string(i))) != 0; }))
      return false;
   // The items are complete by now and only read. Each last-value item gets a single value, all at
   // historyEnd; the values run from 0 to 96 and repeat, so item 100 gets 3.
   return PushInOrder(server, token, MONTH_MINUTES,
                      [&](int64_t n) { return PushElement(side->minutes, HistoryValue(n), MinuteTime(historyEnd, n)); }) &&
          PushInOrder(server, token, SPARSE_POINTS,
                      [&](int64_t n) { return PushElement(side->sparse, HistoryValue(n), SparseTime(historyEnd, n)); }) &&
          PushInOrder(server, token, LAST_VALUE_ITEMS,
                      [&](int64_t i) { return PushElement(side->lastValues[i], static_cast<int>(i % 97), historyEnd); });
}
} // namespace

bool StartServerSide(ServerSide *side, int64_t historyEnd, const ServerDatabase &database)
{
   // Handed to side before anything can fail, so StopServerSide can free it after a false return
   // too.
   ServerProcess *server = side->process = new ServerProcess;
   std::string token;
   if (!MakeDatabase(server, database) || !StartServer(server, &token))
      return false;
   printf("restapi-bench: putting the objects and values in through the web API\n");
   if (!PutIn(*server, token, historyEnd, side))
   {
      fprintf(stderr, "restapi-bench: the objects and values cannot be put in: %s\n", ReadFile(server->log).substr(0, 4000).c_str());
      return false;
   }
   if (!StopServer(server))
   {
      fprintf(stderr, "restapi-bench: the server does not stop\n");
      return false;
   }
   printf("restapi-bench: starting the server again on its database\n");
   // A new process means a new login and perhaps another port, so side gets the token, port and
   // pid of this second start; the first token served only the filling.
   if (!StartServer(server, &side->token))
      return false;
   side->port = server->endpoint.port;
   side->pid = server->process->pid();
   return true;
}

// Can follow a StartServerSide that failed at any step, and can be called twice. "down" is sent
// only if a process object is still held, and how the stop went is not reported.
void StopServerSide(ServerSide *side)
{
   if ((side->process != nullptr) && (side->process->process != nullptr))
      StopServer(side->process);
   delete side->process;
   side->process = nullptr;
}
