// AC-1: 10,000 executions each of the server action types that need no
// outside peer, on a SQLite file made by the creation scripts, each
// execution leaving its row in server_action_execution_log:
//   type 3  a notification on a channel of the test driver doing nothing
//   type 4  an event handed to a forwarder whose driver accepts it at once
//   type 5  a library script "return 0;" with the event's parameters
//   type 0  the program `true`, started without a shell
// Types 3 and 4 run on the caller's thread, types 5 and 0 on the main
// pool; each case is timed until the last execution's row is written. Type 0 is also run one
// execution at a time, beside `hyperfine -N true` timing the same program
// in the same run: per_run_ms against hyperfine_ms.
// Goals: types 3 and 4 at least 50,000 executions a second, type 5 at least
// 5,000, type 0 one at a time within 10 % of hyperfine's mean.
#include "bench-core-database.h"
#include "netobj-test-object.h"

#include <ovcore-kernel-config.h>
#include <ovcore-events-action-execution.h>
#include <ovcore-events-actions.h>
#include <ovcore-events-event.h>
#include <ovcore-events-forwarders.h>
#include <ovcore-events-log-counters.h>
#include <ovcore-events-channel-status.h>
#include <ovcore-events-nc.h>
#include <ovcore-events-templates.h>
#include <ovcore-events.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovcore-server.h>

#include <ovsl-library.h>
#include <ovthreadpool.h>

#include <benchmark/benchmark.h>
#include <jansson.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace
{
constexpr int EXECUTIONS = 10000;
constexpr int SERIAL_COMMANDS = 1000;
constexpr uint32_t SOURCE_ID = 2001;
constexpr uint32_t EVENT_CODE = 100950;
constexpr uint32_t NOTIFY_ACTION = 1;
constexpr uint32_t FORWARD_ACTION = 2;
constexpr uint32_t SCRIPT_ACTION = 3;
constexpr uint32_t COMMAND_ACTION = 4;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
   return std::chrono::duration<double>(Clock::now() - since).count();
}

class AcceptingForwarder : public EventForwarderDriver
{
 public:
   bool forward(const Event *, const wchar_t *, const std::shared_ptr<NetObj> &) override { return true; }
};

bool InsertAction(uint32_t id, int type, const wchar_t *recipient, const wchar_t *data, const wchar_t *channel)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO actions (action_id,guid,action_name,action_type,is_disabled,rcpt_addr,"
                                         L"email_subject,action_data,channel_name,is_markdown,send_geolocation) "
                                         L"VALUES (?,?,?,?,0,?,'Node %n',?,?,0,0)");
   bool done = false;
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, id);
      DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, uuid::generate());
      DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, String::format(L"bench action %u", id), DB_BIND_TRANSIENT);
      DBBind(stmt, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(type));
      DBBind(stmt, 5, DB_SQLTYPE_VARCHAR, recipient, DB_BIND_STATIC);
      DBBind(stmt, 6, DB_SQLTYPE_TEXT, data, DB_BIND_STATIC);
      DBBind(stmt, 7, DB_SQLTYPE_VARCHAR, channel, DB_BIND_STATIC);
      done = DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return done;
}

bool StartServer()
{
   static bool started = []
   {
      if (!StartCoreDatabase("actions.db"))
         return false;
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 8, 32);
      // Channel and forwarder workers and the log writers end before the
      // process's own objects go.
      atexit(
          []
          {
             ShutdownActions();
             ShutdownNotificationChannels();
             ShutdownEventForwarders();
          });
      ConfigWriteInt(L"NotificationChannels.MaxQueueSize", 0, true);
      ConfigWriteInt(L"EventForwarders.MaxQueueSize", 0, true);
      wcslcpy(g_orvanedLibDir, String(NCD_TEST_ROOT).cstr(), MAX_PATH);
      LoadNotificationChannelDrivers();
      LoadNotificationChannels();
      RegisterEventForwarderDriver(L"bench-accept", [](json_t *) { return new AcceptingForwarder(); });
      InitEventForwarders();
      ReloadEvents();
      g_idxObjectById.put(SOURCE_ID, std::make_shared<TestObject>(SOURCE_ID, L"bench source"));
      static OVSL_ServerEnv env;
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(1, uuid::generate(), L"BenchAction", MemCopyStringW(L"return 0;"), &env));
      return (CreateNotificationChannel(L"bench", L"bench", L"TEST", MemCopyStringA("Record=no")) == 0) &&
             (CreateEventForwarder(L"bench", L"bench", L"bench-accept", json_object()) == 0) &&
             InsertAction(NOTIFY_ACTION, ACTION_NOTIFICATION, L"ops@example.org", L"%m", L"bench") &&
             InsertAction(FORWARD_ACTION, ACTION_FORWARD_EVENT, L"", L"", L"bench") &&
             InsertAction(SCRIPT_ACTION, ACTION_SCRIPT, L"BenchAction", L"", L"") &&
             InsertAction(COMMAND_ACTION, ACTION_EXEC, L"", L"true", L"") && InitActions();
   }();
   return started;
}

std::unique_ptr<Event> BenchEvent()
{
   json_t *definition = json_pack("{s:s,s:i,s:s}", "name", "BENCH_ACTION", "severity", 2, "message", "Disk %1 full");
   EventTemplate t(EVENT_CODE, definition);
   json_decref(definition);
   auto event = std::make_unique<Event>();
   event->initFromTemplate(t, 1);
   event->setSource(SOURCE_ID);
   event->addParameter(L"disk", L"/var");
   event->expandMessageText();
   return event;
}

// Waits until count more executions than before have ended (each takes
// its row's identifier as it ends) and their rows are written.
void WaitForRows(int64_t before, int count)
{
   while (GetLastActionExecutionLogRecordId() - before < count)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
   FlushActionExecutionLog();
}

double Execute(uint32_t actionId, int count)
{
   std::unique_ptr<Event> event = BenchEvent();
   uuid rule = uuid::generate();
   int64_t before = GetLastActionExecutionLogRecordId();
   Clock::time_point start = Clock::now();
   for (int i = 0; i < count; i++)
      ExecuteAction(actionId, event.get(), nullptr, rule, L"bench rule");
   WaitForRows(before, count);
   return Seconds(start);
}

void Rate(benchmark::State &state, uint32_t actionId)
{
   if (!StartServer())
   {
      state.SkipWithError("cannot start the server's database");
      return;
   }
   double seconds = 0;
   for (auto _ : state)
      seconds += Execute(actionId, EXECUTIONS);
   state.counters["per_s"] = EXECUTIONS * state.iterations() / seconds;
   state.counters["us_each"] = seconds * 1e6 / (EXECUTIONS * state.iterations());
}

// The channel's worker goes on delivering after the executions ended; the
// next case starts once it is done.
void WaitForDeliveries()
{
   NotificationChannelStatus status;
   while (GetNotificationChannelStatus(L"bench", &status) && (status.queueSize > 0))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Notification(benchmark::State &state)
{
   Rate(state, NOTIFY_ACTION);
   WaitForDeliveries();
}

void ForwardEvent(benchmark::State &state)
{
   Rate(state, FORWARD_ACTION);
}

void Script(benchmark::State &state)
{
   Rate(state, SCRIPT_ACTION);
}

void Command(benchmark::State &state)
{
   Rate(state, COMMAND_ACTION);
}

// hyperfine's mean time of `true` in seconds; 0 when it cannot be had.
double HyperfineMean(int runs)
{
   char path[] = "/tmp/ov-hyperfine-XXXXXX";
   int fd = mkstemp(path);
   if (fd < 0)
      return 0;
   close(fd);
   std::string command =
       "hyperfine -N --style none --warmup 50 --runs " + std::to_string(runs) + " --export-json " + path + " true >/dev/null 2>&1";
   double mean = 0;
   if (system(command.c_str()) == 0)
   {
      json_t *document = json_load_file(path, 0, nullptr);
      json_t *result = json_array_get(json_object_get(document, "results"), 0);
      mean = json_real_value(json_object_get(result, "mean"));
      json_decref(document);
   }
   unlink(path);
   return mean;
}

void CommandOneAtATime(benchmark::State &state)
{
   if (!StartServer())
   {
      state.SkipWithError("cannot start the server's database");
      return;
   }
   double seconds = 0;
   double hyperfine = 0;
   for (auto _ : state)
   {
      for (int i = 0; i < SERIAL_COMMANDS; i++)
         seconds += Execute(COMMAND_ACTION, 1);
      hyperfine += HyperfineMean(SERIAL_COMMANDS);
   }
   if (hyperfine == 0)
   {
      state.SkipWithError("hyperfine did not run");
      return;
   }
   double perRun = seconds / (SERIAL_COMMANDS * state.iterations());
   double hyperfineMean = hyperfine / state.iterations();
   state.counters["per_run_ms"] = perRun * 1e3;
   state.counters["hyperfine_ms"] = hyperfineMean * 1e3;
   state.counters["ratio"] = perRun / hyperfineMean;
}
} // namespace

BENCHMARK(Notification)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ForwardEvent)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Script)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Command)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(CommandOneAtATime)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
