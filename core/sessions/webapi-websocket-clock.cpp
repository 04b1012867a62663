// The clock the one-time tokens of WebSocket sessions age by: the system
// clock, or the one a test set in its place.
#include "ovcore-sessions-webapi.h"

#include <atomic>

static std::atomic<time_t (*)()> s_webSocketTokensClock{nullptr};

time_t WebSocketTokensNow()
{
   time_t (*clock)() = s_webSocketTokensClock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetWebSocketTokensClock(time_t (*clock)())
{
   s_webSocketTokensClock = clock;
}
