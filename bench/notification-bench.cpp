// Notifications through channels on a SQLite file made by the creation
// scripts (in memory where /dev/shm is writable).
// NC-1: 100,000 notifications queued round-robin on 10 channels, delivered
// by the test driver doing nothing and by the script driver "OVSL" running
// "return null;": messages a second per channel and in total, the caller's
// cost per SendNotification, and notification_log rows a second; beside
// Debian's prometheus-alertmanager delivering the same stream (an alert per
// notification, 10 webhook receivers, group_wait 0) to a local receiver of
// ours in the same run. Goals: at least 20,000 messages a second in total,
// at least the alertmanager's rate, the caller under 5 us, and the log
// writer fast enough not to hold a channel below 5,000 a second.
// NC-2: a burst of 10,000 notifications to 10 recipients limited to 10 a
// minute each, digests from 50 queued messages on, flushed every second:
// digests formed, and every message either sent or in a digest.
#include "bench-core-main.h"
#include "bench-server-tables.h"

#include "notification-channel.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-channel-status.h>
#include <ovcore-events.h>
#include <ovcore-server.h>
#include <ovthreadpool.h>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int CHANNELS = 10;
constexpr int MESSAGES = 100000;
constexpr int BURST = 10000;
constexpr int RECIPIENTS = 10;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
   return std::chrono::duration<double>(Clock::now() - since).count();
}

bool StartServer()
{
   static bool started = []
   {
      BenchDatabase db = SQLiteDatabase(SQLiteFile("notifications.db"));
      if (!CreateTables(db) || !DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 2, 8, 60, 3600))
         return false;
      g_dbSyntax = db.syntax;
      LoadConfigCache();
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      ConfigWriteInt(L"NotificationChannels.MaxQueueSize", 0, true);
      wcslcpy(g_orvanedLibDir, String(NCD_TEST_ROOT).cstr(), MAX_PATH);
      LoadNotificationChannelDrivers();
      LoadNotificationChannels();
      return true;
   }();
   return started;
}

std::vector<std::wstring> CreateChannels(const wchar_t *prefix, const wchar_t *driver, const char *configuration, int count)
{
   std::vector<std::wstring> names;
   for (int i = 0; i < count; i++)
   {
      names.push_back(std::wstring(prefix) + std::to_wstring(i));
      CreateNotificationChannel(names.back().c_str(), L"bench", driver, MemCopyStringA(configuration));
   }
   return names;
}

void DeleteChannels(const std::vector<std::wstring> &names)
{
   for (const std::wstring &name : names)
      DeleteNotificationChannel(name.c_str());
}

uint32_t Delivered(const std::vector<std::wstring> &names)
{
   uint32_t count = 0;
   for (const std::wstring &name : names)
   {
      NotificationChannelStatus status;
      if (GetNotificationChannelStatus(name.c_str(), &status) && status.queueSize == 0)
         count += status.messageCount;
   }
   return count;
}

// Made before the clock starts, so the caller's cost is SendNotification's.
const std::vector<std::wstring> &Subjects()
{
   static std::vector<std::wstring> subjects = []
   {
      std::vector<std::wstring> s;
      for (int i = 0; i < MESSAGES; i++)
         s.push_back(L"Node " + std::to_wstring(i) + L" down");
      return s;
   }();
   return subjects;
}

void Queue(const std::wstring &channel, const wchar_t *recipient, int i, const GeoLocation &location)
{
   wchar_t recipients[64];
   wcslcpy(recipients, recipient, 64);
   SendNotification(channel.c_str(), recipients, Subjects()[i].c_str(), L"Node is not responding to ICMP requests", 0, 0, uuid::NULL_UUID,
                    nullptr, false, location);
}

// Every row queued so far, written; false when some never arrive.
bool WaitForLogRows(int64_t count)
{
   for (int i = 0; i < 6000; i++)
   {
      FlushNotificationLog();
      if (CountRows(L"notification_log") >= count)
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return false;
}

double s_alertmanagerRate = 0;

void Stream(benchmark::State &state, const wchar_t *driver, const char *configuration)
{
   if (!StartServer())
   {
      state.SkipWithError("cannot start the server's database");
      return;
   }
   for (auto _ : state)
   {
      std::vector<std::wstring> channels = CreateChannels(driver, driver, configuration, CHANNELS);
      int64_t rowsBefore = CountRows(L"notification_log");
      GeoLocation location;
      Subjects();
      Clock::time_point start = Clock::now();
      for (int i = 0; i < MESSAGES; i++)
         Queue(channels[i % CHANNELS], L"ops@example.com", i, location);
      double callerSeconds = Seconds(start);
      while (Delivered(channels) < MESSAGES)
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
      double deliverySeconds = Seconds(start);
      bool written = WaitForLogRows(rowsBefore + MESSAGES);
      double logSeconds = Seconds(start);
      int64_t rows = CountRows(L"notification_log") - rowsBefore;
      DeleteChannels(channels);

      double total = MESSAGES / deliverySeconds;
      state.counters["total_per_s"] = total;
      state.counters["channel_per_s"] = total / CHANNELS;
      state.counters["caller_us"] = callerSeconds * 1e6 / MESSAGES;
      state.counters["log_rows_per_s"] = rows / logSeconds;
      if (s_alertmanagerRate > 0)
         state.counters["vs_alertmanager"] = total / s_alertmanagerRate;
      if (!written || rows != MESSAGES)
         state.SkipWithError("log rows were lost");
   }
}

void NullDriver(benchmark::State &state)
{
   Stream(state, L"TEST", "Record=no");
}

void ScriptDriver(benchmark::State &state)
{
   Stream(state, L"OVSL", "return null;");
}

void Alertmanager(benchmark::State &state)
{
   for (auto _ : state)
   {
      std::string command =
          "python3 " NOTIFICATION_PEERS_DIR "/alertmanager-stream.py " + std::to_string(MESSAGES) + " " + std::to_string(CHANNELS) + " 60";
      FILE *output = popen(command.c_str(), "r");
      char line[256] = "";
      if (output == nullptr || fgets(line, sizeof(line), output) == nullptr)
      {
         state.SkipWithError("prometheus-alertmanager did not run");
         if (output != nullptr)
            pclose(output);
         return;
      }
      pclose(output);
      long delivered = 0;
      double seconds = 0, perSecond = 0;
      sscanf(line, "delivered=%ld seconds=%lf per_second=%lf", &delivered, &seconds, &perSecond);
      s_alertmanagerRate = perSecond;
      state.counters["total_per_s"] = perSecond;
      state.counters["delivered"] = static_cast<double>(delivered);
   }
}

// Calls the test driver recorded: "channel|recipient|subject|body|markdown".
std::vector<std::string> RecordedCalls()
{
   std::vector<std::string> calls;
   void *handle = dlopen(NCD_TEST_ROOT "/ncdrv/test.ncd", RTLD_NOW | RTLD_NOLOAD);
   auto get = (handle != nullptr) ? reinterpret_cast<void (*)(std::vector<std::string> *)>(dlsym(handle, "TestNcdCalls")) : nullptr;
   if (get != nullptr)
      get(&calls);
   if (handle != nullptr)
      dlclose(handle);
   return calls;
}

void DigestBurst(benchmark::State &state)
{
   if (!StartServer())
   {
      state.SkipWithError("cannot start the server's database");
      return;
   }
   ConfigWriteInt(L"NotificationChannels.RateLimit.RecipientBurst", 10, true);
   ConfigWriteInt(L"NotificationChannels.RateLimit.RecipientRate", 10, true);
   ConfigWriteInt(L"NotificationChannels.RateLimit.DigestThreshold", 50, true);
   ConfigWriteInt(L"NotificationChannels.RateLimit.DigestInterval", 1, true);
   for (auto _ : state)
   {
      std::vector<std::wstring> channel = CreateChannels(L"digest", L"TEST", "", 1);
      Clock::time_point start = Clock::now();
      GeoLocation location;
      for (int i = 0; i < BURST; i++)
         Queue(channel[0], (L"ops" + std::to_wstring(i % RECIPIENTS)).c_str(), i, location);
      int sent = 0, digests = 0, inDigests = 0;
      while (sent + inDigests < BURST && Seconds(start) < 60)
      {
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
         sent = digests = inDigests = 0;
         for (const std::string &call : RecordedCalls())
         {
            size_t at = call.find("|Digest of ");
            if (at == std::string::npos)
            {
               sent++;
               continue;
            }
            digests++;
            inDigests += std::stoi(call.substr(at + 11));
         }
      }
      state.counters["sent"] = sent;
      state.counters["digests"] = digests;
      state.counters["in_digests"] = inDigests;
      state.counters["lost"] = BURST - sent - inDigests;
      state.counters["seconds"] = Seconds(start);
      DeleteChannels(channel);
   }
   ConfigWriteInt(L"NotificationChannels.RateLimit.RecipientBurst", 0, true);
}
} // namespace

BENCHMARK(Alertmanager)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(NullDriver)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ScriptDriver)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(DigestBurst)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The channels' workers and the log writer stop before the process exits:
// left running, they would wait forever on queues that exit destroys.
int BenchMain(int argc, char **argv)
{
   benchmark::Initialize(&argc, argv);
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   ShutdownNotificationChannels();
   return 0;
}
