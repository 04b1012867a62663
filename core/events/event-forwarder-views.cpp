// An event forwarder as clients and the web API see it: its configuration with the secrets
// masked, driver, status, and the counts of messages, failures, queued and dropped events.
#include "event-forwarder.h"

#include <ovcp.h>
#include <ovjson.h>
#include <ovtext.h>

// Secrets masked: clients never get them back.
static json_t *ShownConfiguration(const EventForwarder &forwarder)
{
   json_t *configuration = forwarder.getConfiguration();
   MaskForwarderSecrets(configuration);
   return configuration;
}

void EventForwarder::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   // The status before the counts: a drop counts first and then sets the
   // status, so a status that tells of a drop comes with its counts.
   int32_t sendStatus = m_sendStatus.load();
   String errorMessage = getErrorMessage();
   uint32_t failures, dropped;
   reportedCounts(&failures, &dropped);
   json_t *configuration = ShownConfiguration(*this);
   char *configurationText = json_dumps(configuration, JSON_COMPACT);
   json_decref(configuration);

   msg->setField(base, getName());
   msg->setField(base + 1, getDescription());
   msg->setField(base + 2, getDriverName());
   msg->setFieldFromUtf8String(base + 3, configurationText);
   msg->setField(base + 4, static_cast<int16_t>(hasDriver() ? 1 : 0));
   msg->setField(base + 5, errorMessage);
   msg->setField(base + 6, static_cast<int16_t>(sendStatus));
   msg->setField(base + 7, static_cast<int16_t>(m_healthCheckStatus ? 1 : 0));
   msg->setField(base + 8, m_lastMessageTime.load());
   msg->setField(base + 9, m_messageCount.load());
   msg->setField(base + 10, failures);
   msg->setField(base + 11, static_cast<uint32_t>(m_queue.size()));
   msg->setField(base + 12, dropped);
   free(configurationText);
}

json_t *EventForwarder::toJson(bool withConfiguration) const
{
   int32_t sendStatus = m_sendStatus.load();
   String errorMessage = getErrorMessage();
   uint32_t failures, dropped;
   reportedCounts(&failures, &dropped);

   json_t *json = json_object();
   json_object_set_new(json, "name", json_string_w(getName()));
   json_object_set_new(json, "description", json_string_w(getDescription()));
   json_object_set_new(json, "driverName", json_string_w(getDriverName()));
   if (withConfiguration)
      json_object_set_new(json, "configuration", ShownConfiguration(*this));
   json_object_set_new(json, "driverInitialized", json_boolean(hasDriver()));
   json_object_set_new(json, "errorMessage", json_string_w(errorMessage));
   json_object_set_new(json, "sendStatus", json_integer(sendStatus));
   json_object_set_new(json, "healthCheckStatus", json_boolean(m_healthCheckStatus));
   int64_t lastMessageTime = m_lastMessageTime;
   json_object_set_new(json, "lastMessageTime",
                       (lastMessageTime != 0) ? json_string(FormatISO8601Timestamp(lastMessageTime).c_str()) : json_null());
   json_object_set_new(json, "messageCount", json_integer(m_messageCount));
   json_object_set_new(json, "failureCount", json_integer(failures));
   json_object_set_new(json, "queueSize", json_integer(static_cast<json_int_t>(m_queue.size())));
   json_object_set_new(json, "droppedCount", json_integer(dropped));
   return json;
}
