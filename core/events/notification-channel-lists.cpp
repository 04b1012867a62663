// The notification channels as clients, the web API and the server's tables see them: their
// configuration, driver, status and counts.
#include "notification-channel.h"

#include "ovcore-events-channel-status.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovtable.h>
#include <ovtext.h>

namespace
{
constexpr uint32_t FIELDS_PER_CHANNEL = 20;
constexpr int32_t TABLE_UINT32 = 1;
constexpr int32_t TABLE_UINT64 = 3;

bool NeedsSubject(const NotificationChannel &channel)
{
   return (channel.getConfigurationTemplate() != nullptr) && channel.getConfigurationTemplate()->needSubject;
}

void FillMessage(OVCPMessage *msg, uint32_t base, const NotificationChannel &channel)
{
   msg->setField(base, channel.getName());
   msg->setField(base + 1, channel.getDescription());
   msg->setField(base + 2, channel.getDriverName());
   msg->setFieldFromUtf8String(base + 3, channel.getConfiguration());
   msg->setField(base + 4, static_cast<int16_t>(channel.isDriverInitialized() ? 1 : 0));
   msg->setField(base + 5, static_cast<int16_t>(NeedsSubject(channel) ? 1 : 0));
   msg->setField(base + 6, static_cast<int16_t>(channel.needsRecipient() ? 1 : 0));
   msg->setField(base + 7, channel.getErrorMessage());
   msg->setField(base + 8, static_cast<int16_t>(channel.getSendStatus()));
   msg->setField(base + 9, static_cast<int16_t>(channel.getHealthCheckStatus() ? 1 : 0));
   msg->setField(base + 10, static_cast<int64_t>(channel.getLastMessageTime()));
   msg->setField(base + 11, channel.getMessageCount());
   msg->setField(base + 12, channel.getFailureCount());
   msg->setField(base + 13, channel.getQueueSize());
   msg->setField(base + 14, channel.getDigestedCount());
   msg->setField(base + 15, static_cast<int16_t>(channel.isProvidedByChatBot() ? 1 : 0));
}

json_t *ChannelSummary(const NotificationChannel &channel)
{
   json_t *json = json_object();
   json_object_set_new(json, "name", json_string_w(channel.getName()));
   json_object_set_new(json, "description", json_string_w(channel.getDescription()));
   json_object_set_new(json, "driverName", json_string_w(channel.getDriverName()));
   return json;
}

json_t *ChannelToJson(const NotificationChannel &channel, bool withConfiguration)
{
   json_t *json = ChannelSummary(channel);
   if (withConfiguration)
      json_object_set_new(json, "configuration",
                          (channel.getConfiguration() != nullptr) ? json_string(channel.getConfiguration()) : json_null());
   json_object_set_new(json, "driverInitialized", json_boolean(channel.isDriverInitialized()));
   json_object_set_new(json, "needSubject", json_boolean(NeedsSubject(channel)));
   json_object_set_new(json, "needRecipient", json_boolean(channel.needsRecipient()));
   json_object_set_new(json, "errorMessage", json_string_w(channel.getErrorMessage()));
   json_object_set_new(json, "sendStatus", json_integer(channel.getSendStatus()));
   json_object_set_new(json, "healthCheckStatus", json_boolean(channel.getHealthCheckStatus()));
   time_t lastMessageTime = channel.getLastMessageTime();
   json_object_set_new(json, "lastMessageTime",
                       (lastMessageTime != 0) ? json_string(FormatISO8601Timestamp(lastMessageTime).c_str()) : json_null());
   json_object_set_new(json, "messageCount", json_integer(channel.getMessageCount()));
   json_object_set_new(json, "failureCount", json_integer(channel.getFailureCount()));
   json_object_set_new(json, "queueSize", json_integer(channel.getQueueSize()));
   json_object_set_new(json, "digestedCount", json_integer(channel.getDigestedCount()));
   json_object_set_new(json, "providedByChatBot", json_boolean(channel.isProvidedByChatBot()));
   return json;
}

const wchar_t *SendStatusText(const NotificationChannel &channel)
{
   if (channel.getSendStatus() == 0)
      return L"NA";
   return (channel.getSendStatus() == 1) ? L"OK" : L"FAILED";
}
} // namespace

void GetNotificationChannels(OVCPMessage *msg)
{
   WithNotificationChannels(
       [msg](NotificationChannelMap &channels)
       {
          msg->setField(VID_CHANNEL_COUNT, static_cast<int32_t>(channels.size()));
          uint32_t base = VID_LIST_BASE;
          for (const auto &entry : channels)
          {
             FillMessage(msg, base, *entry.second);
             base += FIELDS_PER_CHANNEL;
          }
       });
}

json_t *GetNotificationChannels(bool summaryOnly, bool withConfiguration)
{
   json_t *list = json_array();
   WithNotificationChannels(
       [&](NotificationChannelMap &channels)
       {
          for (const auto &entry : channels)
             json_array_append_new(list, summaryOnly ? ChannelSummary(*entry.second) : ChannelToJson(*entry.second, withConfiguration));
       });
   return list;
}

json_t *GetNotificationChannelByName(const wchar_t *name, bool withConfiguration)
{
   std::shared_ptr<NotificationChannel> channel = FindNotificationChannel(name);
   return (channel != nullptr) ? ChannelToJson(*channel, withConfiguration) : nullptr;
}

void GetNotificationChannels(Table *table)
{
   table->addColumn(L"NAME", Table::STRING_DATA_TYPE, L"Name", true);
   table->addColumn(L"DESCRIPTION", Table::STRING_DATA_TYPE, L"Description");
   table->addColumn(L"DRIVER", Table::STRING_DATA_TYPE, L"Driver");
   table->addColumn(L"HEALTH_CHECK_STATUS", Table::STRING_DATA_TYPE, L"Health Check Status");
   table->addColumn(L"MESSAGE_COUNT", TABLE_UINT32, L"Message Count");
   table->addColumn(L"FAILED_SEND_COUNT", TABLE_UINT32, L"Failed Send Count");
   table->addColumn(L"QUEUE_SIZE", TABLE_UINT32, L"Queue Size");
   table->addColumn(L"SEND_STATUS", Table::STRING_DATA_TYPE, L"Send Status");
   table->addColumn(L"LAST_MESSAGE_TIME", TABLE_UINT64, L"Last Message Time");
   WithNotificationChannels(
       [table](NotificationChannelMap &channels)
       {
          for (const auto &entry : channels)
          {
             const NotificationChannel &channel = *entry.second;
             int row = table->addRow();
             table->setAt(row, 0, channel.getName());
             table->setAt(row, 1, channel.getDescription());
             table->setAt(row, 2, channel.getDriverName());
             table->setAt(row, 3, channel.getHealthCheckStatus() ? L"OK" : L"FAILED");
             table->setAt(row, 4, channel.getMessageCount());
             table->setAt(row, 5, channel.getFailureCount());
             table->setAt(row, 6, channel.getQueueSize());
             table->setAt(row, 7, SendStatusText(channel));
             table->setAt(row, 8, static_cast<uint64_t>(channel.getLastMessageTime()));
          }
       });
}
