// The event storm detector driven second by second by the test: which runs
// of per-second rates declare a storm, which end it, and what events 48 and
// 49 carry; and the detector thread with detection off.
#include "core-db-environment.h"
#include "event-log-writer.h"
#include "event-storm-detector.h"
#include "log-capture.h"

#include <ovcore-events-codes.h>

#include <ovsrvflags.h>
#include <ovthread.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// What the detector reported in one call, together with the settings it passed along, so that a
// whole run can be compared as a list.
struct PostedStormEvent
{
   size_t second; // 1-based: the second whose rate decided it
   uint32_t code;
   int64_t eventsPerSecond;
   int64_t duration;
   int64_t threshold;

   bool operator==(const PostedStormEvent &other) const
   {
      return second == other.second && code == other.code && eventsPerSecond == other.eventsPerSecond && duration == other.duration &&
             threshold == other.threshold;
   }
};

// The test framework prints values of a failed comparison through this operator, which it finds
// because it stands in the same namespace as the type.
std::ostream &operator<<(std::ostream &out, const PostedStormEvent &e)
{
   return out << "{second " << e.second << ", code " << e.code << ", eps " << e.eventsPerSecond << ", duration " << e.duration
              << ", threshold " << e.threshold << "}";
}

// Expands pairs of length and rate into one rate per second: {{10, 100}, {1, 99}} becomes ten
// entries of 100 followed by a single 99.
std::vector<int64_t> Seconds(std::initializer_list<std::pair<int, int64_t>> runs)
{
   std::vector<int64_t> rates;
   for (const auto &run : runs)
      rates.insert(rates.end(), run.first, run.second);
   return rates;
}

// One pass of the detector over the rates, a second for each, starting from
// a counter that already has events in it.
std::vector<PostedStormEvent> Detect(const EventStormSettings &settings, const std::vector<int64_t> &rates)
{
   // The index is advanced as a rate is consumed, before the detector judges it, so at the time of
   // a post it already equals the 1-based number of that second.
   size_t second = 0;
   uint64_t processed = 123456;
   std::vector<PostedStormEvent> posted;
   EventStormSurroundings surroundings{[&]
                                       {
                                          // Returning false once the rates are used up is what
                                          // ends the run. Until then each call stands for one
                                          // second passing, without any real waiting.
                                          if (second == rates.size())
                                             return false;
                                          // The counter only grows, as a running total would, so
                                          // the detector has to work out each rate from the
                                          // difference between two readings.
                                          processed += rates[second++];
                                          return true;
                                       },
                                       [&] { return processed; },
                                       [&](uint32_t code, int64_t eps, const EventStormSettings &s) {
                                          posted.push_back({second, code, eps, s.duration, s.eventsPerSecond});
                                       }};
   RunEventStormDetector(settings, surroundings);
   return posted;
}

TEST(EventStormDetector, OnlyConsecutiveBusySecondsDeclareAStormAndAQuietSecondEndsIt)
{
   // The first value is the threshold in events per second, the second the number of busy seconds
   // needed. A rate equal to the threshold counts as busy: 100 declares a storm, 99 does not.
   const EventStormSettings defaults{100, 15};
   const uint32_t DETECTED = SYS_EVENT_STORM_DETECTED;
   const uint32_t ENDED = SYS_EVENT_STORM_ENDED;
   // With settings {5, 2} the rates are 5, 4, 6, 6, 1. The 4 in second 2 cancels the first busy
   // second, seconds 3 and 4 complete the pair and declare the storm at rate 6, and the 1 in
   // second 5 ends it. The end event carries the rate of that quiet second.
   struct
   {
      const char *what;
      EventStormSettings settings;
      std::vector<int64_t> rates;
      std::vector<PostedStormEvent> posted;
      bool stormAtEnd;
   } cases[] = {
       {"fifteen busy seconds", defaults, Seconds({{15, 100}}), {{15, DETECTED, 100, 15, 100}}, true},
       {"fourteen busy seconds", defaults, Seconds({{14, 500}}), {}, false},
       {"just below the threshold", defaults, Seconds({{30, 99}}), {}, false},
       {"a quiet second starts the count again", defaults, Seconds({{10, 100}, {1, 99}, {14, 100}}), {}, false},
       {"busy seconds spread over quiet ones",
        defaults,
        Seconds({{5, 200}, {1, 0}, {5, 200}, {1, 0}, {5, 200}, {1, 0}, {5, 200}}),
        {},
        false},
       {"fifteen in a row after a quiet second", defaults, Seconds({{10, 100}, {1, 99}, {15, 100}}), {{26, DETECTED, 100, 15, 100}}, true},
       {"a storm is declared once however long it lasts", defaults, Seconds({{40, 150}}), {{15, DETECTED, 150, 15, 100}}, true},
       {"the first quiet second ends it",
        defaults,
        Seconds({{20, 150}, {1, 3}, {2, 0}}),
        {{15, DETECTED, 150, 15, 100}, {21, ENDED, 3, 15, 100}},
        false},
       {"after a storm the count starts afresh",
        defaults,
        Seconds({{15, 100}, {1, 0}, {14, 100}}),
        {{15, DETECTED, 100, 15, 100}, {16, ENDED, 0, 15, 100}},
        false},
       {"other settings",
        EventStormSettings{5, 2},
        Seconds({{1, 5}, {1, 4}, {2, 6}, {1, 1}}),
        {{4, DETECTED, 6, 2, 5}, {5, ENDED, 1, 2, 5}},
        false},
   };
   for (const auto &c : cases)
   {
      // The flag is global to the server, and a case that ends in the middle of a storm leaves it
      // set, so it is cleared before the next one.
      ClearServerFlag(AF_EVENT_STORM_DETECTED);
      // A new capture for each case makes the message counts below start from zero.
      LogCapture log(2);
      EXPECT_EQ(Detect(c.settings, c.rates), c.posted) << c.what;
      EXPECT_EQ(IsServerFlagSet(AF_EVENT_STORM_DETECTED), c.stormAtEnd) << c.what;
      size_t declared = 0;
      size_t ended = 0;
      // The expected number of log messages is derived from the expected events, so each event
      // must have its one message.
      for (const auto &p : c.posted)
         (p.code == DETECTED ? declared : ended)++;
      EXPECT_EQ(log.count(L"Event storm detected: threshold=" + std::to_wstring(c.settings.eventsPerSecond) + L" eventsPerSecond="),
                declared)
          << c.what << log.dump();
      EXPECT_EQ(log.count(L"Event storm condition cleared"), ended) << c.what;
   }
   // The last cleanup matters to the next test, which expects the flag to be off.
   ClearServerFlag(AF_EVENT_STORM_DETECTED);
}

TEST(EventStormDetector, WithDetectionOffTheThreadEndsAtOnce)
{
   LogCapture log(1);
   THREAD detector = StartEventStormDetector();
   ASSERT_NE(detector, INVALID_THREAD_HANDLE);
   // The join returns only if the thread ends by itself, as nothing here tells it to stop.
   ThreadJoin(detector);
   EXPECT_TRUE(log.contains(L"Event storm detector thread stopped because event storm detection is off")) << log.dump();
   EXPECT_FALSE(IsServerFlagSet(AF_EVENT_STORM_DETECTED));
}
} // namespace
