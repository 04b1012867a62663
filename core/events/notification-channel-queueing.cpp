// Notifications queued on a channel: one message per recipient, none about the channel's own
// failure, a needed recipient checked, and a full queue reported once per overflow.
#include "notification-channel.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-event.h"

#include <ovlog.h>
#include <ovtext.h>

#include <cwchar>

namespace
{
// A failure or overflow event names the channel it is about; a notice of it
// on that same channel would fail or overflow again, without end.
bool IsAboutChannel(const Event *event, const wchar_t *channelName)
{
   const wchar_t *parameter;
   switch (event->getCode())
   {
   case SYS_NOTIFICATION_FAILURE:
      parameter = L"notificationChannelName";
      break;
   case SYS_NC_QUEUE_OVERFLOW:
      parameter = L"channelName";
      break;
   default:
      return false;
   }
   const EventParameters &parameters = event->getParameters();
   int index = parameters.indexOfNameIgnoreCase(parameter);
   return index >= 0 && wcscmp(parameters.getValue(index), channelName) == 0;
}

struct MessageTemplate
{
   const wchar_t *subject;
   const wchar_t *body;
   uint32_t eventCode;
   uint64_t eventId;
   const uuid *ruleId;
   const wchar_t *ruleDescription;
   const Event *event;
   const std::shared_ptr<NetObj> *object;
   bool markdown;
   const GeoLocation *location;
};

NotificationMessage *CreateMessage(const wchar_t *recipient, const MessageTemplate &t)
{
   auto message = new NotificationMessage(recipient, t.subject, t.body);
   message->eventCode = t.eventCode;
   message->eventId = t.eventId;
   message->ruleId = *t.ruleId;
   message->ruleDescription = MemCopyStringW(t.ruleDescription);
   if (t.event != nullptr)
      message->event = new Event(*t.event);
   if (t.object != nullptr)
      message->object = *t.object;
   message->markdown = t.markdown;
   message->geoLocation = *t.location;
   return message;
}

// One message per recipient of the list; the text after the last
// separator counts too, so "a;" gives "a" and the empty recipient.
void QueueForRecipients(const wchar_t *channelName, wchar_t *recipients, const MessageTemplate &t)
{
   WithNotificationChannels(
       [&](NotificationChannelMap &channels)
       {
          auto it = channels.find(channelName);
          if (it == channels.end())
          {
             ovlog_debug_tag(NC_DEBUG_TAG, 1, L"SendNotification: notification channel \"%ls\" not found", channelName);
             return;
          }
          NotificationChannel *channel = it->second.get();
          if (t.event != nullptr && IsAboutChannel(t.event, channelName))
          {
             ovlog_debug_tag(NC_DEBUG_TAG, 4, L"SendNotification: event %u is about channel \"%ls\" itself (message dropped)",
                             t.event->getCode(), channelName);
             return;
          }
          if (recipients == nullptr)
          {
             channel->queue(CreateMessage(nullptr, t));
             return;
          }
          wchar_t *part = recipients;
          while (true)
          {
             wchar_t *separator = wcschr(part, L';');
             if (separator != nullptr)
                *separator = 0;
             TrimW(part);
             ovlog_debug_tag(NC_DEBUG_TAG, 5, L"SendNotification: sending message to \"%ls\" via channel \"%ls\"", part, channelName);
             channel->queue(CreateMessage(part, t));
             if (separator == nullptr)
                break;
             part = separator + 1;
          }
       });
}
} // namespace

void NotificationChannel::queue(NotificationMessage *message)
{
   if (needsRecipient() && (message->recipient == nullptr || message->recipient[0] == 0))
   {
      ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Driver for channel %ls requires recipient, but message has no recipient (message dropped)",
                      getName().cstr());
      delete message;
      return;
   }

   uint32_t maxQueueSize = ConfigReadULong(L"NotificationChannels.MaxQueueSize", 500);
   uint32_t queueSize = getQueueSize();
   if (maxQueueSize != 0 && queueSize >= maxQueueSize)
   {
      delete message;
      if (m_queueOverflow.exchange(true))
         return;
      String name = getName();
      ovlog_write_tag(OVLOG_WARNING, NC_DEBUG_TAG,
                      L"Notification channel \"%ls\" queue size exceeds threshold (size=%u, max=%u), new messages will be dropped",
                      name.cstr(), queueSize, maxQueueSize);
      EventBuilder(SYS_NC_QUEUE_OVERFLOW, GetSystemEventSourceId())
          .param(L"channelName", name)
          .param(L"queueSize", queueSize)
          .param(L"maxQueueSize", maxQueueSize)
          .post();
      return;
   }
   if (m_queueOverflow.exchange(false))
      ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Notification channel \"%ls\" queue size is below threshold", getName().cstr());

   message->sequence = ++m_nextSequence;
   if (isDigestActive())
   {
      absorbIntoDigest(message);
      return;
   }
   m_queue.put(message);
}

void SendNotification(const wchar_t *channelName, wchar_t *recipients, const wchar_t *subject, const wchar_t *body, uint32_t eventCode,
                      uint64_t eventId, const uuid &ruleId, const wchar_t *ruleDescription, bool markdown, const GeoLocation &location)
{
   MessageTemplate t{subject, body, eventCode, eventId, &ruleId, ruleDescription, nullptr, nullptr, markdown, &location};
   QueueForRecipients(channelName, recipients, t);
}

void SendNotification(const wchar_t *channelName, wchar_t *recipients, const wchar_t *subject, const wchar_t *body, const Event *event,
                      const std::shared_ptr<NetObj> &object, const uuid &ruleId, const wchar_t *ruleDescription, bool markdown,
                      const GeoLocation &location)
{
   MessageTemplate t{subject,
                     body,
                     (event != nullptr) ? event->getCode() : 0,
                     (event != nullptr) ? event->getId() : 0,
                     &ruleId,
                     ruleDescription,
                     event,
                     &object,
                     markdown,
                     &location};
   QueueForRecipients(channelName, recipients, t);
}

bool ClearNotificationChannelQueue(const wchar_t *channelName)
{
   bool found = false;
   WithNotificationChannels(
       [&](NotificationChannelMap &channels)
       {
          auto it = channels.find(channelName);
          if (it == channels.end())
             return;
          it->second->clearQueue();
          found = true;
       });
   if (found)
      ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Queue for notification channel \"%ls\" cleared", channelName);
   return found;
}
