// What the server's own metrics read of event processing: the count of
// processed events and the status of each notification channel.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>
#include <ctime>

struct NotificationChannelStatus
{
   bool lastSendSuccessful;
   bool healthCheckPassed;
   uint32_t queueSize;
   uint32_t messageCount;
   uint32_t failedSendCount;
   uint32_t digestedCount;
   time_t lastMessageTime;
};

// False when no channel has that name.
bool GetNotificationChannelStatus(const wchar_t *channelName, NotificationChannelStatus *status);
uint64_t GetTotalEventsProcessed();
