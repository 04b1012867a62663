#include "ovcore-events-channel-status.h"

bool GetNotificationChannelStatus(const wchar_t *, NotificationChannelStatus *)
{
   return false;
}

uint64_t GetTotalEventsProcessed()
{
   return 0;
}
