// AL-1: events of a fixed set of alarm keys raise and then update alarms,
// offered at fixed rates (and once as fast as they are taken) for the given
// seconds. A feeder stamps each event as it posts it onto a queue; one
// thread, standing for the event processor, takes them in order and runs
// them through an event processing policy whose one rule matches them and
// raises the alarm keyed by the event's message, so the alarm manager
// updates the alarm in memory and queues its snapshot for the writer on
// PostgreSQL and its alarm_events row for the background SQL writer.
// Reported: updates/s, the p99 from an event's posting to its alarm's
// update, the writer's queue (sampled every 100 ms: its peak and its value
// at the end, which must stay flat, not grow with the run), the alarm_events
// rows waiting in the background SQL writer the same way, and the rows the
// writer stored once both drained. Beside it, in the same command, Debian's
// prometheus-alertmanager takes the same stream with the key as a label
// (alertmanager-alarm-stream.py); the goals: at least its rate, and at
// least 20,000 updates a second.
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
// The unpaced run keeps at most this many events waiting, so that it
// measures the alarm manager rather than the feeder's memory.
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

std::unique_ptr<Event> MakeEvent(int key)
{
   auto now = static_cast<json_int_t>(time(nullptr));
   std::string message = "Interface " + std::to_string(key) + " down";
   json_t *json = json_pack("{s:I,s:I,s:i,s:s,s:I,s:I,s:i,s:i,s:i,s:i,s:i,s:s,s:[s]}", "id", static_cast<json_int_t>(s_nextEventId++),
                            "rootId", json_int_t(0), "code", BENCH_EVENT_CODE, "name", "BENCH_ALARM", "timestamp", now, "originTimestamp",
                            now, "origin", 0, "source", 1, "zone", 0, "dci", 0, "severity", 3, "message", message.c_str(), "tags", "bench");
   std::unique_ptr<Event> event(Event::createFromJson(json));
   json_decref(json);
   return event;
}

double Seconds(BenchClock::duration d)
{
   return std::chrono::duration<double>(d).count();
}

// The feeder: rate 0 posts as fast as the queue drains.
void Feed(ObjectQueue<PostedEvent> &queue, int keys, int rate, BenchClock::time_point start, BenchClock::time_point end)
{
   const int perSlice = std::max(rate / 1000, 1);
   for (int64_t i = 0;; i++)
   {
      if (rate > 0 && i % perSlice == 0)
         std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / rate));
      while (rate == 0 && queue.size() > MAX_WAITING)
         std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (BenchClock::now() >= end)
         break;
      auto posted = new PostedEvent{MakeEvent(static_cast<int>(i % keys)), BenchClock::now()};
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

// The processor's side: each event through the policy, in order.
std::vector<float> Process(ObjectQueue<PostedEvent> &queue)
{
   EventProcessingPolicy policy;
   auto chain = std::make_shared<EventPolicyChain>(0, L"Main", L"");
   chain->appendRule(MakeAlarmRule());
   policy.putChain(chain);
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

RunResult RunOnce(int keys, int rate, int seconds)
{
   ObjectQueue<PostedEvent> queue(4096, Ownership::True);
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
   BenchClock::time_point end = start + std::chrono::seconds(seconds);
   std::vector<float> latencies;
   std::thread processor([&] { latencies = Process(queue); });
   Feed(queue, keys, rate, start, end);
   processor.join();
   double elapsed = Seconds(BenchClock::now() - start);
   sampling = false;
   sampler.join();
   result.queueAtEnd = GetAlarmDBWriterQueueSize();
   result.eventRowsAtEnd = GetDBWriterSQLQueueSize();
   result.events = latencies.size();
   result.perSecond = latencies.size() / elapsed;
   if (!latencies.empty())
   {
      size_t at = latencies.size() * 99 / 100;
      std::nth_element(latencies.begin(), latencies.begin() + at, latencies.end());
      result.p99Ms = latencies[at];
   }
   BenchClock::time_point drainStart = BenchClock::now();
   while (GetAlarmDBWriterQueueSize() > 0 || GetDBWriterSQLQueueSize() > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   result.drainSeconds = Seconds(BenchClock::now() - drainStart);
   return result;
}

std::string AlertmanagerLine(int keys, int rate, int seconds)
{
   return RunPeerCommand("python3 " ALARM_PEERS_DIR "/alertmanager-alarm-stream.py " + std::to_string(keys) + " " +
                         std::to_string(seconds) + " " + std::to_string(rate));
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
   uint64_t events = 0;
   for (int rate : OFFERED_RATES)
   {
      RunResult ours = RunOnce(options.keys, rate, options.seconds);
      events += ours.events;
      Report(ours, AlertmanagerLine(options.keys, rate, options.seconds), false);
   }
   RunResult ours = RunOnce(options.keys, 0, options.seconds);
   events += ours.events;
   std::string peer = AlertmanagerLine(options.keys, 0, options.seconds);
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
