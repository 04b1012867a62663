// Event storm detection: a storm is declared once the processing rate has
// stayed at or above the threshold for the configured number of consecutive
// seconds, and it ends with the first second below the threshold. While it
// lasts the server flag AF_EVENT_STORM_DETECTED tells the event processor to
// drop every event but the storm notice.
//
// Thread-safety: the detector runs on its own thread; the flag is changed
// atomically.
#pragma once

#include <cstdint>
#include <functional>

struct EventStormSettings
{
   int64_t eventsPerSecond;
   int64_t duration;
};

// What the detector sees of the server, replaced by tests: the passing of one
// second (false once the server shuts down), the count of processed events,
// and the posting of SYS_EVENT_STORM_DETECTED or SYS_EVENT_STORM_ENDED with
// the rate of the second that decided it.
struct EventStormSurroundings
{
   std::function<bool()> waitOneSecond;
   std::function<uint64_t()> processedEvents;
   std::function<void(uint32_t code, int64_t eventsPerSecond, const EventStormSettings &settings)> post;
};

// Runs until waitOneSecond answers false.
void RunEventStormDetector(const EventStormSettings &settings, const EventStormSurroundings &surroundings);
