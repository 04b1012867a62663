#include "ovcore-events-channel-status.h"

#include "event-processing.h"

bool GetNotificationChannelStatus(const wchar_t *, NotificationChannelStatus *)
{
   return false;
}

uint64_t GetTotalEventsProcessed()
{
   return g_processedEventCount;
}
