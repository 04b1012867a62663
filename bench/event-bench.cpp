// One million events posted from eight threads through the event builder to
// the event processor and on to the event log writer: the single
// processing thread, and 4 and 8 parallel workers with the source object as
// selector (8 sources, one per poster), with event_log on SQLite and on
// PostgreSQL. Each case runs in a process of its own on a database made by
// the creation script, as the event subsystem lives as long as its process.
// The posters hold back while more than 20,000 events wait for processing
// or for the log writer together, so the queue stays flat. Reported per
// case:
//   events/s     posting start to the last event_log row committed
//   p99_ms       post to the event's row committed: the writer frees each
//                event right after the commit of its burst (or once it gives
//                the event up, when it is not in event_log and counts as
//                lost), and the event's callback stamps as it is freed
//   max_backlog  the largest count of waiting events sampled while the case
//                ran (every 5 ms)
//   lost         events posted but not in event_log at the end (must be 0)
//   writer_cpu   the log writer's CPU time over the posting time
//   master_cpu   the same of the single processing thread or the dispatcher
//   worker_cpu   the same of the workers, per worker
// PostgreSQL: ORVANE_BENCH_PG_ENV and ORVANE_BENCH_PG_SOCKET as in
// bench-databases.h.
//
// EP-1 and EP-2, the rule policy: one million events of a template that is
// not logged (so nothing but the policy follows processing) from 1,000
// sources (EVENT_BENCH_SOURCES sets another number), against 0, 50 and 500
// rules with code and source filters of which one matches 1 % of the events
// (EP-2: ten more rules whose filter scripts run for those events), on 1, 2,
// 4 and 8 workers. The posters hold back while more than 20,000 events
// wait, so the queue stays flat.
// Reported per case:
//   events/s       posting start to the last event processed
//   p99_ms         post to the end of the event's run through the policy
//                  (the event's deletion right after it), at full load
//   half_p99_ms    the same with the posters paced to half that rate
//   vs_spine       events/s against the same workers with no rule
//   per_worker     events/s for each processing thread
//   max_share      the busiest worker's share of the events times the
//                  workers (1: evenly spread)
//   master_cpu     the dispatcher's CPU time over the run's time
//   master_runq    the time the dispatcher was ready but waited for a CPU
//   worker_cpu     the workers' CPU time over the run's time, per worker
//   worker_runq    the time the workers were ready but waited for a CPU
//   poster_cpu, poster_runq  the same for the posting threads
//   worker_us, poster_us, master_us  CPU microseconds per event on the
//                  processing threads (the dispatcher not included), the
//                  posters and the dispatcher (a worker's includes its
//                  spinning on an empty queue)
//   worker_slices, master_slices  the times the workers (together) and the
//                  dispatcher were put on a CPU, per 1,000 events: their
//                  wake-ups and preemptions
//   global_backlog the backlog outside the worker queues (the global queue
//                  and the batches the processing threads hold), mean of
//                  samples every millisecond
//   worker_backlog the events in a worker's queue, the same way
//   empty_queue    the share of those samples that found a worker's queue
//                  empty
// VmSetup: the filter script's VM made and freed, per VM.
#include "bench-policy-rules.h"
#include "bench-process-cases.h"
#include "bench-server-tables.h"
#include "event-memory.h"
#include "netobj-test-object.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-channel-status.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-statistics.h>
#include <ovcore-events.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-objects-vm.h>

#include <ovsl-program.h>
#include <ovsl-vm.h>

#include <benchmark/benchmark.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int POSTERS = 8;
constexpr int EVENTS = 1000000;
constexpr int EVENTS_PER_POSTER = EVENTS / POSTERS;
constexpr uint32_t FIRST_SOURCE_ID = 1000;
constexpr uint32_t DEFAULT_POLICY_SOURCES = 1000;
// One in a hundred sources is listed by the matching rule.
constexpr uint32_t SOURCES_PER_MATCHING = 100;
constexpr uint32_t UNLOGGED_CODE = 100900;
constexpr uint32_t MAX_BACKLOG = 20000;

// A server has many sources; with few the binding of selector values to
// workers is coarse, and the spread, not the workers, sets the rate.
uint32_t PolicySources()
{
   static const uint32_t sources = []
   {
      const char *given = getenv("EVENT_BENCH_SOURCES");
      long count = (given != nullptr) ? strtol(given, nullptr, 10) : 0;
      return (count >= static_cast<long>(SOURCES_PER_MATCHING)) ? static_cast<uint32_t>(count) : DEFAULT_POLICY_SOURCES;
   }();
   return sources;
}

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
      for (uint32_t id = FIRST_SOURCE_ID; id < FIRST_SOURCE_ID + PolicySources(); id++)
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

// Post-to-end latencies, each thread that frees events (a processing
// thread, or the log writer for logged events) filling a list of its own,
// so that the threads of a run share no line of them. A thread finding the
// lists cleared since it last recorded starts a new one.
class LatencyLists
{
 public:
   void record(int64_t latency) { local().push_back(latency); }

   // With no processing thread running; busiest, when given, the most
   // events one thread had.
   std::vector<int64_t> takeAll(size_t *busiest = nullptr)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      std::vector<int64_t> all;
      size_t most = 0;
      for (const std::unique_ptr<std::vector<int64_t>> &list : m_lists)
      {
         all.insert(all.end(), list->begin(), list->end());
         most = std::max(most, list->size());
      }
      if (busiest != nullptr)
         *busiest = most;
      m_lists.clear();
      m_generation++;
      return all;
   }

 private:
   std::mutex m_lock;
   std::vector<std::unique_ptr<std::vector<int64_t>>> m_lists;
   std::atomic<uint64_t> m_generation{1};

   std::vector<int64_t> &local()
   {
      thread_local uint64_t generation = 0;
      thread_local std::vector<int64_t> *list = nullptr;
      if (generation != m_generation.load(std::memory_order_relaxed))
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_lists.push_back(std::make_unique<std::vector<int64_t>>());
         list = m_lists.back().get();
         list->reserve(EVENTS);
         generation = m_generation.load(std::memory_order_relaxed);
      }
      return *list;
   }
};

LatencyLists s_latencies;

// The event's callback: it goes with the event, which is deleted as soon
// as the policy is done with it, or, when the event is logged, by the log
// writer right after its row is committed. The callback is moved, never
// copied, on its way into the event; a copy would not stamp. The callback
// keeps it on the heap, made on the posting thread and freed on another,
// so it comes from the events' own pool: from the C library's, every free
// took the lock of the poster's arena, which the poster wanted for its
// next stamp, a cost of the bench that a post without a callback does not
// have.
struct EndStamp
{
   int64_t posted;
   bool armed = true;

   static void *operator new(size_t size) { return AllocateEventMemory(size); }
   static void operator delete(void *memory, size_t size) { FreeEventMemory(memory, size); }

   explicit EndStamp(int64_t posted) : posted(posted) {}
   EndStamp(const EndStamp &other) : posted(other.posted), armed(false) {}
   EndStamp(EndStamp &&other) noexcept : posted(other.posted), armed(other.armed) { other.armed = false; }
   ~EndStamp()
   {
      if (armed)
         s_latencies.record(NowUs() - posted);
   }
   void operator()(Event *) const {}
};

// Seconds on a CPU, seconds runnable but waiting for one, and the times
// the thread was put on a CPU, from a thread's schedstat.
struct SchedTimes
{
   double running = 0;
   double waiting = 0;
   uint64_t slices = 0;

   void add(const std::string &schedstatPath)
   {
      std::ifstream stat(schedstatPath);
      uint64_t runNs = 0, waitNs = 0, timesRun = 0;
      if (stat >> runNs >> waitNs >> timesRun)
      {
         running += runNs / 1e9;
         waiting += waitNs / 1e9;
         slices += timesRun;
      }
   }
};

// So far, of this process's threads whose name starts with prefix (the
// processing threads are started anew for each run).
SchedTimes ThreadTimes(const std::string &prefix)
{
   SchedTimes times;
   DIR *tasks = opendir("/proc/self/task");
   if (tasks == nullptr)
      return times;
   while (struct dirent *task = readdir(tasks))
   {
      std::string dir = std::string("/proc/self/task/") + task->d_name;
      std::ifstream comm(dir + "/comm");
      std::string name;
      if (std::getline(comm, name) && (name.compare(0, prefix.size(), prefix) == 0))
         times.add(dir + "/schedstat");
   }
   closedir(tasks);
   return times;
}

// Holds the posting thread back while more than MAX_BACKLOG events wait, so
// the queue stays flat. The counts it reads change with every batch the
// processing threads take, so a poster reading them for every event would
// fetch their lines for every event, a cost no server poster has; it asks
// once every HOLD_BACK_STRIDE posts, which lets the eight posters pass the
// limit by at most 8 x 63 events.
constexpr int HOLD_BACK_STRIDE = 64;

void HoldBackWhileBacklog(int post, uint32_t (*waiting)())
{
   if (post % HOLD_BACK_STRIDE != 0)
      return;
   while (waiting() > MAX_BACKLOG)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The events waiting anywhere on their road: for processing, and for the
// log writer's commit.
uint32_t EventsNotLogged()
{
   return GetEventProcessorQueueSize() + GetEventLogWriterQueueSize();
}

// A post the builder refused leaves its row missing, so it counts as lost.
void PostLogged(int poster)
{
   for (int i = 0; i < EVENTS_PER_POSTER; i++)
   {
      HoldBackWhileBacklog(i, EventsNotLogged);
      EventBuilder(SYS_THRESHOLD_REACHED, FIRST_SOURCE_ID + poster)
          .param(L"dciName", L"CPU.Usage")
          .param(L"currentValue", static_cast<uint32_t>(i))
          .post(nullptr, EndStamp(NowUs()));
   }
}

// Filled by the case's process, read by the benchmark's.
struct LoggedFigures
{
   double seconds;
   double p99Ms;
   uint32_t maxBacklog;
   int64_t lost;
   // Shares of the posting time on a CPU, per thread.
   double writerCpu;
   double masterCpu;
   double workerCpu;
};

// The run itself, between the event subsystem's start and end.
LoggedFigures RunLogged(int workers)
{
   uint32_t maxBacklog = 0;
   int64_t started = NowUs();
   THREAD processor = StartEventProcessor();
   std::vector<std::thread> posters;
   for (int p = 0; p < POSTERS; p++)
      posters.emplace_back(PostLogged, p);
   std::atomic<bool> running{true};
   std::thread sampler(
       [&]
       {
          while (running)
          {
             maxBacklog = std::max(maxBacklog, EventsNotLogged());
             std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
       });
   for (std::thread &poster : posters)
      poster.join();
   // Taken while the threads still run, with no more than the backlog left.
   double posting = (NowUs() - started) / 1e6;
   SchedTimes writer = ThreadTimes("EventLogger");
   SchedTimes master = ThreadTimes((workers < 2) ? "EventProcessor" : "EPMaster");
   SchedTimes worker = ThreadTimes("EP-");
   // Everything queued before the stop marker is processed and written first.
   StopEventProcessor();
   ThreadJoin(processor);
   int64_t elapsed = NowUs() - started;
   running = false;
   sampler.join();
   std::vector<int64_t> latencies = s_latencies.takeAll();
   std::sort(latencies.begin(), latencies.end());
   // The server posts events of its own.
   int64_t rows = QueryInt(L"SELECT count(*) FROM event_log WHERE event_code=17");
   return LoggedFigures{elapsed / 1e6,
                        latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100] / 1000.0,
                        maxBacklog,
                        EVENTS - std::max<int64_t>(rows, 0),
                        writer.running / posting,
                        master.running / posting,
                        (workers < 2) ? 0 : worker.running / posting / workers};
}

// In the case's own process; 0 when it ran.
int RunLoggedCase(const char *type, int workers, LoggedFigures *figures)
{
   CaseDatabase db{type, "event_processor", 2, 8};
   bool ready = db.open();
   if (ready)
   {
      LoadConfigCache();
      for (uint32_t id = FIRST_SOURCE_ID; id < FIRST_SOURCE_ID + POSTERS; id++)
         g_idxObjectById.put(id, std::make_shared<TestObject>(id, L"source"));
      ready = InitEventSubsystem();
   }
   if (ready)
   {
      ConfigWriteInt(L"Events.Processor.PoolSize", workers, true);
      ConfigWriteStr(L"Events.Processor.QueueSelector", L"%i", true);
      *figures = RunLogged(workers);
      ShutdownEventSubsystem();
   }
   db.close();
   return ready ? 0 : 1;
}

void Processor(benchmark::State &state, const char *type)
{
   if ((strcmp(type, "pgsql") == 0) && PostgresMissing(state))
      return;
   void *shared = mmap(nullptr, sizeof(LoggedFigures), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
   if (shared == MAP_FAILED)
   {
      state.SkipWithError("no shared memory for the figures");
      return;
   }
   auto *figures = new (shared) LoggedFigures{};
   int workers = static_cast<int>(state.range(0));
   bool ran = true;
   for (auto _ : state)
   {
      ran = SucceedsInChild([&] { return RunLoggedCase(type, workers, figures); }) && ran;
      state.SetIterationTime(figures->seconds);
   }
   if (ran)
   {
      state.counters["events/s"] = EVENTS / figures->seconds;
      state.counters["p99_ms"] = figures->p99Ms;
      state.counters["max_backlog"] = figures->maxBacklog;
      state.counters["lost"] = static_cast<double>(figures->lost);
      state.counters["writer_cpu"] = figures->writerCpu;
      state.counters["master_cpu"] = figures->masterCpu;
      if (workers > 1)
         state.counters["worker_cpu"] = figures->workerCpu;
   }
   else
   {
      state.SkipWithError("the case found no database or no event subsystem");
   }
   munmap(shared, sizeof(LoggedFigures));
}

// The same on each database.
void ProcessorCases(benchmark::internal::Benchmark *cases)
{
   cases->ArgName("workers")->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
}
} // namespace

BENCHMARK_CAPTURE(Processor, sqlite, "sqlite")->Apply(ProcessorCases);
BENCHMARK_CAPTURE(Processor, pgsql, "pgsql")->Apply(ProcessorCases);

namespace
{
constexpr const wchar_t *BENCH_FILTER = L"return $event.code == 100900 and EVENT_TEXT != \"x\";";

// The posters', added as each one ends.
std::mutex s_posterTimesLock;
SchedTimes s_posterTimes;

// ratePerPoster 0: as fast as the flat queue lets.
void PostUnlogged(int poster, double ratePerPoster)
{
   uint32_t sources = PolicySources();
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
         HoldBackWhileBacklog(i, GetEventProcessorQueueSize);
      }
      int n = poster * EVENTS_PER_POSTER + i;
      EventBuilder(UNLOGGED_CODE, FIRST_SOURCE_ID + static_cast<uint32_t>(n) % sources)
          .param(L"dciName", L"CPU.Usage")
          .param(L"currentValue", static_cast<uint32_t>(i))
          .post(nullptr, EndStamp(NowUs()));
   }
   std::lock_guard<std::mutex> guard(s_posterTimesLock);
   s_posterTimes.add("/proc/thread-self/schedstat");
}

// Where the flat backlog sits while a run goes, sampled every millisecond:
// in the worker queues or outside them, and how often a worker's queue was
// empty.
class BacklogSampler
{
 public:
   BacklogSampler() : m_thread([this] { sample(); }) {}
   ~BacklogSampler() { stop(); }

   void stop()
   {
      if (!m_running.exchange(false))
         return;
      m_thread.join();
   }
   double globalMean() const { return (m_samples == 0) ? 0 : m_global / m_samples; }
   double workerMean() const { return (m_workerSamples == 0) ? 0 : m_worker / m_workerSamples; }
   double emptyShare() const { return (m_workerSamples == 0) ? 0 : static_cast<double>(m_empty) / m_workerSamples; }

 private:
   std::atomic<bool> m_running{true};
   double m_global = 0;
   double m_worker = 0;
   uint64_t m_samples = 0;
   uint64_t m_workerSamples = 0;
   uint64_t m_empty = 0;
   std::thread m_thread;

   void sample()
   {
      while (m_running.load())
      {
         std::vector<EventProcessingThreadStats> workers = GetEventProcessingThreadStats();
         uint32_t total = GetEventProcessorQueueSize();
         uint64_t inWorkers = 0;
         for (const EventProcessingThreadStats &worker : workers)
         {
            inWorkers += worker.queueSize;
            m_empty += (worker.queueSize == 0) ? 1 : 0;
         }
         m_global += static_cast<double>(total) - std::min<double>(inWorkers, total);
         m_worker += static_cast<double>(inWorkers);
         m_workerSamples += workers.size();
         m_samples++;
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
   }
};

struct RunFigures
{
   double rate;
   double p99Ms;
   uint64_t lost;
   double maxShare;
   // Shares of the run's time, per thread.
   double masterCpu;
   double masterRunQueue;
   double workerCpu;
   double workerRunQueue;
   double posterCpu;
   double posterRunQueue;
   double workerUs;
   double posterUs;
   double masterUs;
   double workerSwitches;
   double masterSwitches;
   double globalBacklog;
   double workerBacklog;
   double emptyWorkerQueue;
};

RunFigures RunUnlogged(int workers, double totalRate)
{
   ConfigWriteInt(L"Events.Processor.PoolSize", workers, true);
   ConfigWriteStr(L"Events.Processor.QueueSelector", L"%i", true);
   uint64_t processedBefore = GetTotalEventsProcessed();
   s_posterTimes = SchedTimes();
   int64_t started = NowUs();
   THREAD processor = StartEventProcessor();
   BacklogSampler backlog;
   std::vector<std::thread> posters;
   for (int p = 0; p < POSTERS; p++)
      posters.emplace_back(PostUnlogged, p, totalRate / POSTERS);
   for (std::thread &poster : posters)
      poster.join();
   backlog.stop();
   // Taken while the processing threads still run, with a few events left.
   double seconds = (NowUs() - started) / 1e6;
   SchedTimes master = ThreadTimes((workers < 2) ? "EventProcessor" : "EPMaster");
   SchedTimes worker = (workers < 2) ? master : ThreadTimes("EP-");
   StopEventProcessor();
   ThreadJoin(processor);
   int64_t elapsed = NowUs() - started;
   // Counted over all events once they are done: while the workers' queues
   // still hold the backlog, their counts differ by what each has left.
   size_t busiest = 0;
   std::vector<int64_t> latencies = s_latencies.takeAll(&busiest);
   double maxShare = latencies.empty() ? 1 : static_cast<double>(busiest) * workers / latencies.size();
   std::sort(latencies.begin(), latencies.end());
   return RunFigures{EVENTS * 1e6 / static_cast<double>(elapsed),
                     latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100] / 1000.0,
                     EVENTS - (GetTotalEventsProcessed() - processedBefore),
                     maxShare,
                     master.running / seconds,
                     master.waiting / seconds,
                     worker.running / seconds / workers,
                     worker.waiting / seconds / workers,
                     s_posterTimes.running / seconds / POSTERS,
                     s_posterTimes.waiting / seconds / POSTERS,
                     worker.running * 1e6 / EVENTS,
                     s_posterTimes.running * 1e6 / EVENTS,
                     master.running * 1e6 / EVENTS,
                     worker.slices * 1000.0 / EVENTS,
                     master.slices * 1000.0 / EVENTS,
                     backlog.globalMean(),
                     backlog.workerMean(),
                     backlog.emptyShare()};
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
   InstallBenchRules(rules, scriptRules, UNLOGGED_CODE, FIRST_SOURCE_ID, BENCH_FILTER, nullptr, PolicySources() / SOURCES_PER_MATCHING);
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
   state.counters["max_share"] = full.maxShare;
   state.counters["master_cpu"] = full.masterCpu;
   state.counters["master_runq"] = full.masterRunQueue;
   state.counters["worker_cpu"] = full.workerCpu;
   state.counters["worker_runq"] = full.workerRunQueue;
   state.counters["poster_cpu"] = full.posterCpu;
   state.counters["poster_runq"] = full.posterRunQueue;
   state.counters["worker_us"] = full.workerUs;
   state.counters["poster_us"] = full.posterUs;
   state.counters["global_backlog"] = full.globalBacklog;
   if (workers > 1)
   {
      state.counters["master_us"] = full.masterUs;
      state.counters["worker_slices"] = full.workerSwitches;
      state.counters["master_slices"] = full.masterSwitches;
      state.counters["worker_backlog"] = full.workerBacklog;
      state.counters["empty_queue"] = full.emptyWorkerQueue;
   }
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
    ->Args({0, 2, 0})
    ->Args({0, 4, 0})
    ->Args({0, 8, 0})
    ->Args({50, 1, 0})
    ->Args({50, 2, 0})
    ->Args({50, 4, 0})
    ->Args({50, 8, 0})
    ->Args({500, 1, 0})
    ->Args({500, 2, 0})
    ->Args({500, 4, 0})
    ->Args({500, 8, 0})
    ->Args({50, 1, 10})
    ->Args({50, 4, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(VmSetup)->Unit(benchmark::kMicrosecond);
