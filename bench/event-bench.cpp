// One million events posted from eight threads through the event builder to
// the event processor: the single processing thread, and 4 and 8 parallel
// workers with the source object as selector (8 sources, one per poster).
// The templates and configuration live on a SQLite database made by the
// creation script. Reported per case:
//   events/s     posting start to the last event processed
//   p99_us       post to the start of the event's processing (its callback)
//   max_queue    the largest backlog sampled while the case ran
//   lost         events posted but not processed (must be 0)
// The figures end where processing ends: the event_log rows the log writer
// goes on writing are not waited for.
#include "bench-server-tables.h"
#include "netobj-test-object.h"

#include <ovcore-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-channel-status.h>
#include <ovcore-events-statistics.h>
#include <ovcore-events.h>
#include <ovcore-object-indexes.h>

#include <benchmark/benchmark.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr int POSTERS = 8;
constexpr int EVENTS = 1000000;
constexpr int EVENTS_PER_POSTER = EVENTS / POSTERS;
constexpr uint32_t FIRST_SOURCE_ID = 1000;

bool Prepare()
{
   static bool ready = []
   {
      std::string path = SQLiteFile("events.db");
      BenchDatabase db = SQLiteDatabase(path);
      if (!CreateTables(db) || !DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 2, 8, 60, 3600))
         return false;
      g_dbSyntax = db.syntax;
      LoadConfigCache();
      for (uint32_t id = FIRST_SOURCE_ID; id < FIRST_SOURCE_ID + POSTERS; id++)
         g_idxObjectById.put(id, std::make_shared<TestObject>(id, L"source"));
      return InitEventSubsystem();
   }();
   return ready;
}

int64_t NowUs()
{
   return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Post(int poster, std::vector<int64_t> *latencies)
{
   for (int i = 0; i < EVENTS_PER_POSTER; i++)
   {
      int64_t *latency = &(*latencies)[poster * EVENTS_PER_POSTER + i];
      int64_t posted = NowUs();
      EventBuilder(SYS_THRESHOLD_REACHED, FIRST_SOURCE_ID + poster)
          .param(L"dciName", L"CPU.Usage")
          .param(L"currentValue", static_cast<uint32_t>(i))
          .post(nullptr, [latency, posted](Event *) { *latency = NowUs() - posted; });
   }
}

void Processor(benchmark::State &state)
{
   if (!Prepare())
   {
      state.SkipWithError("no database");
      return;
   }
   ConfigWriteInt(L"Events.Processor.PoolSize", static_cast<int32_t>(state.range(0)), true);
   ConfigWriteStr(L"Events.Processor.QueueSelector", L"%i", true);
   std::vector<int64_t> latencies(EVENTS, -1);
   uint64_t lost = 0;
   uint32_t maxQueue = 0;
   for (auto _ : state)
   {
      uint64_t processedBefore = GetTotalEventsProcessed();
      THREAD processor = StartEventProcessor();
      std::vector<std::thread> posters;
      for (int p = 0; p < POSTERS; p++)
         posters.emplace_back(Post, p, &latencies);
      std::atomic<bool> posting{true};
      std::thread sampler(
          [&]
          {
             while (posting)
             {
                maxQueue = std::max(maxQueue, GetEventProcessorQueueSize());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
             }
          });
      for (std::thread &poster : posters)
         poster.join();
      // Everything queued before the stop marker is processed first.
      StopEventProcessor();
      ThreadJoin(processor);
      posting = false;
      sampler.join();
      lost += EVENTS - (GetTotalEventsProcessed() - processedBefore);
   }
   std::sort(latencies.begin(), latencies.end());
   state.counters["events/s"] = benchmark::Counter(static_cast<double>(EVENTS) * state.iterations(), benchmark::Counter::kIsRate);
   state.counters["p99_us"] = static_cast<double>(latencies[EVENTS * 99 / 100]);
   state.counters["max_queue"] = maxQueue;
   state.counters["lost"] = static_cast<double>(lost);
}
} // namespace

BENCHMARK(Processor)->ArgName("workers")->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
