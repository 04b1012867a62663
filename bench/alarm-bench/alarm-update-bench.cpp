// AL-1: events of a fixed set of alarm keys raise and then update alarms
// of real nodes, offered at fixed rates (and once as fast as they are
// taken) for the given seconds. The event processor's workers stand here as
// a few processing threads, each bound to its own share of the keys as the
// dispatcher binds a queue selector value (the key) to one worker, so the
// events of one alarm are processed in order on one thread. A feeder per
// worker stamps each event as it posts it onto that worker's queue; the
// worker runs it through the event processing policy, whose one rule
// matches it and raises the alarm keyed by the event's message, so the
// alarm manager updates the alarm in memory and queues its snapshot for the
// writer on PostgreSQL and its alarm_events row for the background SQL
// writer. Reported: updates/s, the p99 from an event's posting to its
// alarm's update, the writer's queue (sampled every 100 ms: its peak and
// its value at the end, which must stay flat, not grow with the run), the
// alarm_events rows waiting in the background SQL writer the same way, and
// the rows the writer stored once both drained. Beside it, in the same
// command, Debian's prometheus-alertmanager takes the same stream with the
// key as a label (alertmanager-alarm-stream.py, four posting threads, as
// many as the bench's workers by default); the goals: at least its rate, and at least 20,000 updates a second.
#include "alarm-bench.h"

#include "bench-server-tables.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-events-alarms.h>
#include <ovcore-events-event.h>
#include <ovcore-events-policy.h>
#include <ovcore-events-rule.h>
#include <ovcore-events-statistics.h>

#include <jansson.h>
#include <ovqueue.h>
#include <ovuuid.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using BenchClock = std::chrono::steady_clock;

constexpr int OFFERED_RATES[] = {5000, 20000};
// The unpaced run keeps at most this many events waiting in all, so that
// it measures the alarm manager rather than the feeders' memory.
constexpr size_t MAX_WAITING = 20000;
constexpr double GOAL_UPDATES = 20000;
constexpr int BENCH_EVENT_CODE = 100000;

struct PostedEvent
{
   std::unique_ptr<Event> event;
   BenchClock::time_point postedAt;
};

struct RunResult
{
   int offered;
   double perSecond;
   double p99Ms;
   size_t queuePeak;
   size_t queueAtEnd;
   uint64_t eventRowsPeak;
   uint64_t eventRowsAtEnd;
   uint64_t events;
   double drainSeconds;
};

// Never restarted, so no run meets an event an alarm already holds, which
// would change nothing.
std::atomic<uint64_t> s_nextEventId{1};

std::unique_ptr<Event> MakeEvent(int key, uint32_t source)
{
   auto now = static_cast<json_int_t>(time(nullptr));
   std::string message = "Interface " + std::to_string(key) + " down";
   json_t *json =
       json_pack("{s:I,s:I,s:i,s:s,s:I,s:I,s:i,s:i,s:i,s:i,s:i,s:s,s:[s]}", "id", static_cast<json_int_t>(s_nextEventId++), "rootId",
                 json_int_t(0), "code", BENCH_EVENT_CODE, "name", "BENCH_ALARM", "timestamp", now, "originTimestamp", now, "origin", 0,
                 "source", static_cast<int>(source), "zone", 0, "dci", 0, "severity", 3, "message", message.c_str(), "tags", "bench");
   std::unique_ptr<Event> event(Event::createFromJson(json));
   json_decref(json);
   return event;
}

double Seconds(BenchClock::duration d)
{
   return std::chrono::duration<double>(d).count();
}

// One worker's share of the stream: the keys worker, worker + workers, ...
// in turn, each on its node.
struct StreamShare
{
   int worker;
   int workers;
   int keys;
   const std::vector<uint32_t> *nodes;
};

// A feeder: rate 0 posts as fast as the queues drain.
void Feed(ObjectQueue<PostedEvent> &queue, const StreamShare &share, int rate, BenchClock::time_point start, BenchClock::time_point end)
{
   const int shareRate = rate / share.workers;
   const int perSlice = std::max(shareRate / 1000, 1);
   const int keysInShare = (share.keys - share.worker + share.workers - 1) / share.workers;
   for (int64_t i = 0;; i++)
   {
      if (shareRate > 0 && i % perSlice == 0)
         std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / shareRate));
      while (rate == 0 && queue.size() > MAX_WAITING / share.workers)
         std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (BenchClock::now() >= end)
         break;
      int key = share.worker + static_cast<int>(i % keysInShare) * share.workers;
      uint32_t node = (*share.nodes)[key % share.nodes->size()];
      auto posted = new PostedEvent{MakeEvent(key, node), BenchClock::now()};
      queue.put(posted);
   }
   queue.putStopMarker();
}

// The rule a server would hold for the stream: the bench's events of any
// severity raise the alarm keyed and worded by their message.
std::shared_ptr<EPRule> MakeAlarmRule()
{
   char guid[64];
   json_t *definition = json_pack("{s:s,s:i,s:[i],s:s,s:s,s:i,s:s}", "guid", uuid::generate().toStringA(guid), "flags",
                                  RF_GENERATE_ALARM | RF_ALL_SEVERITIES, "events", BENCH_EVENT_CODE, "alarmKey", "%m", "alarmMessage", "%m",
                                  "alarmSeverity", SEVERITY_FROM_EVENT, "comments", "Bench rule");
   auto rule = std::make_shared<EPRule>(definition, nullptr);
   json_decref(definition);
   return rule;
}

EventProcessingPolicy *MakePolicy()
{
   auto policy = new EventProcessingPolicy();
   auto chain = std::make_shared<EventPolicyChain>(0, L"Main", L"");
   chain->appendRule(MakeAlarmRule());
   policy->putChain(chain);
   return policy;
}

// A worker's side: each event of its queue through the policy, in order.
std::vector<float> Process(ObjectQueue<PostedEvent> &queue, EventProcessingPolicy &policy)
{
   std::vector<float> latencies;
   latencies.reserve(1 << 20);
   for (PostedEvent *posted = queue.getOrBlock(); posted != ObjectQueue<PostedEvent>::stopMarker(); posted = queue.getOrBlock())
   {
      policy.processEvent(posted->event.get());
      latencies.push_back(static_cast<float>(Seconds(BenchClock::now() - posted->postedAt) * 1000));
      delete posted;
   }
   return latencies;
}

RunResult RunOnce(const AlarmBenchOptions &options, const std::vector<uint32_t> &nodes, int rate)
{
   const int workers = options.workers;
   std::vector<std::unique_ptr<ObjectQueue<PostedEvent>>> queues;
   for (int w = 0; w < workers; w++)
      queues.push_back(std::make_unique<ObjectQueue<PostedEvent>>(4096, Ownership::True));
   std::unique_ptr<EventProcessingPolicy> policy(MakePolicy());
   RunResult result{rate, 0, 0, 0, 0, 0, 0, 0, 0};
   std::atomic<bool> sampling{true};
   std::thread sampler(
       [&]
       {
          while (sampling)
          {
             result.queuePeak = std::max<size_t>(result.queuePeak, GetAlarmDBWriterQueueSize());
             result.eventRowsPeak = std::max(result.eventRowsPeak, GetDBWriterSQLQueueSize());
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
       });
   BenchClock::time_point start = BenchClock::now();
   BenchClock::time_point end = start + std::chrono::seconds(options.seconds);
   std::vector<std::vector<float>> latencies(workers);
   std::vector<std::thread> threads;
   for (int w = 0; w < workers; w++)
   {
      threads.emplace_back([&, w] { latencies[w] = Process(*queues[w], *policy); });
      threads.emplace_back([&, w] { Feed(*queues[w], StreamShare{w, workers, options.keys, &nodes}, rate, start, end); });
   }
   for (std::thread &thread : threads)
      thread.join();
   double elapsed = Seconds(BenchClock::now() - start);
   sampling = false;
   sampler.join();
   std::vector<float> all;
   for (const std::vector<float> &part : latencies)
      all.insert(all.end(), part.begin(), part.end());
   result.queueAtEnd = GetAlarmDBWriterQueueSize();
   result.eventRowsAtEnd = GetDBWriterSQLQueueSize();
   result.events = all.size();
   result.perSecond = all.size() / elapsed;
   if (!all.empty())
   {
      size_t at = all.size() * 99 / 100;
      std::nth_element(all.begin(), all.begin() + at, all.end());
      result.p99Ms = all[at];
   }
   BenchClock::time_point drainStart = BenchClock::now();
   while (GetAlarmDBWriterQueueSize() > 0 || GetDBWriterSQLQueueSize() > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   result.drainSeconds = Seconds(BenchClock::now() - drainStart);
   return result;
}

std::string AlertmanagerLine(const AlarmBenchOptions &options, int rate)
{
   return RunPeerCommand("python3 " ALARM_PEERS_DIR "/alertmanager-alarm-stream.py " + std::to_string(options.keys) + " " +
                         std::to_string(options.seconds) + " " + std::to_string(rate));
}

void Report(const RunResult &ours, const std::string &peer, bool unpaced)
{
   double peerRate = PeerFigure(peer, "per_second");
   printf("AL-1 %s: updates/s %.0f, p99 event-to-alarm %.3f ms, writer queue peak %zu end %zu, alarm_events rows queued peak %llu "
          "end %llu (both drained in %.2f s); alertmanager %.0f/s, ratio %.2f\n",
          unpaced ? "unpaced" : (std::to_string(ours.offered) + " events/s").c_str(), ours.perSecond, ours.p99Ms, ours.queuePeak,
          ours.queueAtEnd, static_cast<unsigned long long>(ours.eventRowsPeak), static_cast<unsigned long long>(ours.eventRowsAtEnd),
          ours.drainSeconds, peerRate, (peerRate > 0) ? ours.perSecond / peerRate : 0.0);
   fflush(stdout);
}
} // namespace

void RunAlarmUpdateBench(const AlarmBenchOptions &options)
{
   std::vector<uint32_t> nodes = CreateAlarmBenchNodes(options.nodes);
   printf("AL-1: %d keys on %d nodes, %d workers, %d s a run\n", options.keys, options.nodes, options.workers, options.seconds);
   uint64_t events = 0;
   for (int rate : OFFERED_RATES)
   {
      RunResult ours = RunOnce(options, nodes, rate);
      events += ours.events;
      Report(ours, AlertmanagerLine(options, rate), false);
   }
   RunResult ours = RunOnce(options, nodes, 0);
   events += ours.events;
   std::string peer = AlertmanagerLine(options, 0);
   Report(ours, peer, true);
   double fastest = ours.perSecond;
   double peerFastest = PeerFigure(peer, "per_second");
   printf("AL-1 goals: at least the alertmanager's rate (%.0f/s: %s), at least %.0f updates/s (%.0f: %s); rows stored %lld, "
          "alarm_events rows stored %lld of %llu events\n",
          peerFastest, (fastest >= peerFastest) ? "met" : "not met", GOAL_UPDATES, fastest, (fastest >= GOAL_UPDATES) ? "met" : "not met",
          static_cast<long long>(CountRows(L"alarms")), static_cast<long long>(CountRows(L"alarm_events")),
          static_cast<unsigned long long>(events));
   fflush(stdout);
}
