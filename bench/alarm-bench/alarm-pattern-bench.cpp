// AL-2: resolving by key pattern over 100 000 active alarms, beside a plain
// scan of the same keys with the same compiled pattern in the same run. The
// pattern picks 1 000 of the keys; between rounds those alarms are raised
// again, out of the timing, so every round resolves the same number. Its
// effect on the event road: one alarm updated at 5 000 events a second on a
// thread of its own, timed call by call, first alone, then while the
// rounds run (a resolution holds the alarm list lock throughout).
#include "alarm-bench.h"

#include <ovcore-events-alarms.h>
#include <ovcore-events-event.h>
#include <ovcore-events-templates.h>

#include <ovregex.h>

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
constexpr int PATTERN_BENCH_ALARMS = 100000;
constexpr int PATTERN_BENCH_ROUNDS = 9;
constexpr int PATTERN_BENCH_NODES = 500;
constexpr uint32_t PATTERN_BENCH_EVENT_CODE = 100460;
// Keys dev/12000/cpu to dev/12999/cpu.
const wchar_t *const PATTERN_BENCH_PATTERN = L"^dev/12[0-9]{3}/";

std::wstring PatternBenchKey(int i)
{
   return L"dev/" + std::to_wstring(i) + L"/cpu";
}

class PatternBenchEvents
{
 public:
   explicit PatternBenchEvents(const std::vector<uint32_t> &nodes) : m_nodes(nodes)
   {
      json_t *definition = json_pack("{s:s,s:i}", "name", "AL2_BENCH", "severity", 3);
      m_template = std::make_unique<EventTemplate>(PATTERN_BENCH_EVENT_CODE, definition);
      json_decref(definition);
   }

   // Safe beside other raises: the alarm manager serialises them.
   void raise(int i)
   {
      Event event;
      event.initFromTemplate(*m_template, m_nextEventId++);
      event.setSource(m_nodes[i % m_nodes.size()]);
      std::wstring key = PatternBenchKey(i);
      CreateNewAlarm(uuid(), L"AL-2", L"bench alarm", key.c_str(), nullptr, 3, 0, 0, 0, nullptr, &event, 0, {}, false, false);
   }

 private:
   std::vector<uint32_t> m_nodes;
   std::unique_ptr<EventTemplate> m_template;
   std::atomic<uint64_t> m_nextEventId{1};
};

constexpr int PACED_UPDATES_PER_SECOND = 5000;

// One alarm updated at a fixed pace until stopped; the time of each update.
class PacedUpdates
{
 public:
   explicit PacedUpdates(PatternBenchEvents &events) : m_events(events) {}

   void start()
   {
      m_running = true;
      m_thread = std::thread([this] { run(); });
   }
   std::vector<double> stop()
   {
      m_running = false;
      m_thread.join();
      return m_milliseconds;
   }

 private:
   PatternBenchEvents &m_events;
   std::atomic<bool> m_running{false};
   std::thread m_thread;
   std::vector<double> m_milliseconds;

   void run()
   {
      auto next = std::chrono::steady_clock::now();
      while (m_running)
      {
         auto start = std::chrono::steady_clock::now();
         m_events.raise(PATTERN_BENCH_ALARMS);
         m_milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
         next += std::chrono::microseconds(1000000 / PACED_UPDATES_PER_SECOND);
         std::this_thread::sleep_until(next);
      }
   }
};

double Percentile(std::vector<double> values, int percent)
{
   if (values.empty())
      return 0;
   size_t at = values.size() * percent / 100;
   std::nth_element(values.begin(), values.begin() + at, values.end());
   return values[at];
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
   return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}
} // namespace

void RunAlarmPatternBench()
{
   PatternBenchEvents events(CreateAlarmBenchNodes(PATTERN_BENCH_NODES));
   std::vector<std::wstring> keys;
   std::vector<int> matching;
   WideRegex pattern(PATTERN_BENCH_PATTERN, false);
   for (int i = 0; i < PATTERN_BENCH_ALARMS; i++)
   {
      events.raise(i);
      keys.push_back(PatternBenchKey(i));
      if (pattern.matches(keys.back().c_str()))
         matching.push_back(i);
   }

   PacedUpdates quiet(events);
   quiet.start();
   std::this_thread::sleep_for(std::chrono::seconds(2));
   std::vector<double> quietMs = quiet.stop();

   PacedUpdates busy(events);
   busy.start();
   std::vector<double> resolveMs, scanMs;
   size_t scanned = 0;
   for (int round = 0; round < PATTERN_BENCH_ROUNDS; round++)
   {
      auto start = std::chrono::steady_clock::now();
      ResolveAlarmByKey(PATTERN_BENCH_PATTERN, true, false, nullptr);
      resolveMs.push_back(Milliseconds(std::chrono::steady_clock::now() - start));

      start = std::chrono::steady_clock::now();
      WideRegex scanPattern(PATTERN_BENCH_PATTERN, false);
      scanned = 0;
      for (const std::wstring &key : keys)
         if (scanPattern.matches(key.c_str()))
            scanned++;
      scanMs.push_back(Milliseconds(std::chrono::steady_clock::now() - start));

      for (int i : matching)
         events.raise(i);
   }
   std::vector<double> busyMs = busy.stop();
   double resolve = Median(resolveMs);
   double scan = Median(scanMs);
   printf("AL-2 pattern resolve: alarms=%d matched=%zu resolve_ms=%.2f scan_ms=%.2f ratio=%.2f (at most 2: %s)\n",
          PATTERN_BENCH_ALARMS, scanned, resolve, scan, resolve / scan, (resolve <= 2 * scan) ? "met" : "not met");
   double busyMax = busyMs.empty() ? 0 : *std::max_element(busyMs.begin(), busyMs.end());
   printf("AL-2 effect on updates at %d events/s: p99 %.3f ms alone, %.3f ms beside the resolutions (max %.2f ms)\n",
          PACED_UPDATES_PER_SECOND, Percentile(quietMs, 99), Percentile(busyMs, 99), busyMax);
   fflush(stdout);
}
