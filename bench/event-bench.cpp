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
//
// EP-1 and EP-2, the rule policy: one million events of a template that is
// not logged (so nothing but the policy follows processing) from 100
// sources, against 0, 50 and 500 rules with code and source filters of
// which one matches 1 % of the events (EP-2: ten more rules whose filter
// scripts run for those events), on 1, 4 and 8 workers. The posters hold
// back while more than 20,000 events wait, so the queue stays flat.
// Reported per case:
//   events/s       posting start to the last event processed
//   p99_ms         post to the end of the event's run through the policy
//                  (the event's deletion right after it), at full load
//   half_p99_ms    the same with the posters paced to half that rate
//   vs_spine       events/s against the same workers with no rule
//   per_worker     events/s for each processing thread
// VmSetup: the filter script's VM made and freed, per VM.
#include "bench-policy-rules.h"
#include "bench-server-tables.h"
#include "netobj-test-object.h"

#include <ovcore-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-channel-status.h>
#include <ovcore-events-statistics.h>
#include <ovcore-events.h>
#include <ovcore-object-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-vm.h>

#include <ovsl-program.h>
#include <ovsl-vm.h>

#include <benchmark/benchmark.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int POSTERS = 8;
constexpr int EVENTS = 1000000;
constexpr int EVENTS_PER_POSTER = EVENTS / POSTERS;
constexpr uint32_t FIRST_SOURCE_ID = 1000;
constexpr uint32_t POLICY_SOURCES = 100;
constexpr uint32_t UNLOGGED_CODE = 100900;
constexpr uint32_t MAX_BACKLOG = 20000;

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
      for (uint32_t id = FIRST_SOURCE_ID; id < FIRST_SOURCE_ID + POLICY_SOURCES; id++)
         g_idxObjectById.put(id, std::make_shared<TestObject>(id, L"source"));
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      bool defined = DBQuery(hdb, String::format(L"INSERT INTO event_cfg (event_code,event_name,severity,flags,message,guid) "
                                                 L"VALUES (%u,'BENCH_UNLOGGED',0,0,'Bench','3d0b2f61-8c4e-4f7a-9b1d-5e6f7a8b9c01')",
                                                 UNLOGGED_CODE));
      DBConnectionPoolReleaseConnection(hdb);
      return defined && InitEventSubsystem();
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

namespace
{
constexpr const wchar_t *BENCH_FILTER = L"return $event.code == 100900 and EVENT_TEXT != \"x\";";

// Its last copy goes with the event, which is deleted as soon as the
// policy is done with it.
struct EndStamp
{
   int64_t posted;
   int64_t *slot;
   ~EndStamp() { *slot = NowUs() - posted; }
};

// ratePerPoster 0: as fast as the flat queue lets.
void PostUnlogged(int poster, std::vector<int64_t> *latencies, double ratePerPoster)
{
   int64_t start = NowUs();
   for (int i = 0; i < EVENTS_PER_POSTER; i++)
   {
      if (ratePerPoster > 0)
      {
         int64_t due = start + static_cast<int64_t>(i * 1e6 / ratePerPoster);
         while (NowUs() < due)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      else
      {
         while (GetEventProcessorQueueSize() > MAX_BACKLOG)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      int n = poster * EVENTS_PER_POSTER + i;
      auto stamp = std::make_shared<EndStamp>(EndStamp{NowUs(), &(*latencies)[n]});
      EventBuilder(UNLOGGED_CODE, FIRST_SOURCE_ID + static_cast<uint32_t>(n % POLICY_SOURCES))
          .param(L"dciName", L"CPU.Usage")
          .param(L"currentValue", static_cast<uint32_t>(i))
          .post(nullptr, [stamp](Event *) {});
   }
}

struct RunFigures
{
   double rate;
   double p99Ms;
   uint64_t lost;
};

RunFigures RunUnlogged(int workers, double totalRate)
{
   ConfigWriteInt(L"Events.Processor.PoolSize", workers, true);
   ConfigWriteStr(L"Events.Processor.QueueSelector", L"%i", true);
   std::vector<int64_t> latencies(EVENTS, -1);
   uint64_t processedBefore = GetTotalEventsProcessed();
   int64_t started = NowUs();
   THREAD processor = StartEventProcessor();
   std::vector<std::thread> posters;
   for (int p = 0; p < POSTERS; p++)
      posters.emplace_back(PostUnlogged, p, &latencies, totalRate / POSTERS);
   for (std::thread &poster : posters)
      poster.join();
   StopEventProcessor();
   ThreadJoin(processor);
   int64_t elapsed = NowUs() - started;
   std::sort(latencies.begin(), latencies.end());
   return RunFigures{EVENTS * 1e6 / static_cast<double>(elapsed), latencies[EVENTS * 99 / 100] / 1000.0,
                     EVENTS - (GetTotalEventsProcessed() - processedBefore)};
}

// The rate with no rule, per worker count, for the ratio.
std::map<int, double> s_spineRates;

void Policy(benchmark::State &state)
{
   if (!Prepare())
   {
      state.SkipWithError("no database");
      return;
   }
   int rules = static_cast<int>(state.range(0));
   int workers = static_cast<int>(state.range(1));
   int scriptRules = static_cast<int>(state.range(2));
   InstallBenchRules(rules, scriptRules, UNLOGGED_CODE, FIRST_SOURCE_ID, BENCH_FILTER);
   RunFigures full{}, half{};
   for (auto _ : state)
   {
      full = RunUnlogged(workers, 0);
      half = RunUnlogged(workers, full.rate / 2);
   }
   if ((rules == 0) && (scriptRules == 0))
      s_spineRates[workers] = full.rate;
   state.counters["events/s"] = full.rate;
   state.counters["p99_ms"] = full.p99Ms;
   state.counters["half_p99_ms"] = half.p99Ms;
   state.counters["per_worker"] = full.rate / workers;
   if (s_spineRates.count(workers) != 0)
      state.counters["vs_spine"] = full.rate / s_spineRates[workers];
   state.counters["lost"] = static_cast<double>(full.lost + half.lost);
}

void VmSetup(benchmark::State &state)
{
   if (!Prepare())
   {
      state.SkipWithError("no database");
      return;
   }
   OVSL_Program *program = CompileServerScript(BENCH_FILTER, L"Event processing", nullptr, 0, L"EPP::Filter::Bench::1");
   std::shared_ptr<NetObj> source = FindObjectById(FIRST_SOURCE_ID);
   for (auto _ : state)
   {
      ScriptVMHandle handle = CreateServerScriptVM(program, source, nullptr);
      benchmark::DoNotOptimize(handle.vm);
      delete handle.vm;
   }
   delete program;
}
} // namespace

// rules, workers, filter-script rules; the spine (0 rules) first, for the ratios.
BENCHMARK(Policy)
    ->ArgNames({"rules", "workers", "scripts"})
    ->Args({0, 1, 0})
    ->Args({0, 4, 0})
    ->Args({0, 8, 0})
    ->Args({50, 1, 0})
    ->Args({50, 4, 0})
    ->Args({50, 8, 0})
    ->Args({500, 1, 0})
    ->Args({500, 4, 0})
    ->Args({500, 8, 0})
    ->Args({50, 1, 10})
    ->Args({50, 4, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(VmSetup)->Unit(benchmark::kMicrosecond);
