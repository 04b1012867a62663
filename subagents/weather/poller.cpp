// The poller thread: one round over a copy of the polled locations, then a
// wait that keeps rounds one interval apart.
#include "weather.h"

#include <ovlog.h>
#include <ovthread.h>

#include <chrono>

namespace
{
// Runs one background thread that polls the locations in turn until s_stop is set. StartPoller
// stores the settings and clears the condition before creating the thread. StopPoller sets it,
// joins the thread and only then frees the settings that the thread reads.
Condition s_stop{ true };
THREAD s_thread = INVALID_THREAD_HANDLE;
std::unique_ptr<HttpSettings> s_settings;

int64_t NowMs()
{
   // A steady clock keeps changes of the system time out of the measured round.
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PollerThread(uint32_t interval, int forecastDays, bool ensembleEnabled)
{
   ovlog_debug_tag(WEATHER_DEBUG_TAG, 2, L"Poller thread started (interval=%u s)", interval);
   uint32_t intervalMs = interval * 1000;
   while (true)
   {
      int64_t start = NowMs();
      for (WeatherLocation *location : PolledLocations())
      {
         location->poll(*s_settings, forecastDays, ensembleEnabled);
         // Checked after each location, so a stop need not wait for the whole round.
         if (s_stop.isSet())
            break;
      }
      int64_t elapsed = NowMs() - start;
      // At 900 s, a round of 12 s is followed by a wait of 888 s; a round that overruns the
      // interval is followed by 1 s.
      uint32_t pause = (elapsed < intervalMs) ? static_cast<uint32_t>(intervalMs - elapsed) : 1000;
      if (s_stop.wait(pause))
         break;
   }
   ovlog_debug_tag(WEATHER_DEBUG_TAG, 2, L"Poller thread stopped");
}
} // namespace

void StartPoller(uint32_t intervalSeconds, int forecastDays, bool ensembleEnabled, std::unique_ptr<HttpSettings> settings)
{
   s_settings = std::move(settings);
   s_stop.reset();
   s_thread = ThreadCreateEx([=] { PollerThread(intervalSeconds, forecastDays, ensembleEnabled); });
}

void StopPoller()
{
   s_stop.set();
   if (s_thread != INVALID_THREAD_HANDLE)
      ThreadJoin(s_thread);
   s_thread = INVALID_THREAD_HANDLE;
   s_settings.reset();
}
