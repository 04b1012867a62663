// What the server's own metrics read of event processing: a notification channel's status and
// the count of processed events.
#include "ovcore-events-channel-status.h"

#include "event-processing.h"
#include "notification-channel.h"

bool GetNotificationChannelStatus(const wchar_t *channelName, NotificationChannelStatus *status)
{
   std::shared_ptr<NotificationChannel> channel = FindNotificationChannel(channelName);
   if (channel == nullptr)
      return false;
   channel->getStatus(status);
   return true;
}

uint64_t GetTotalEventsProcessed()
{
   return static_cast<uint64_t>(g_processedEventCount.sum());
}
