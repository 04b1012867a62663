// A traffic observer's client message and JSON forms, and its credentials
// as clients change and see them: the keys its connector declares as
// passwords never leave the server and survive being sent back empty.
#include "ovcore-business-traffic-connector.h"
#include "ovcore-business-trafficobserver.h"
#include "ovcore-objects-pollable.h"

#include <jansson.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtypes.h>

#include <cstring>

namespace
{

// An absent key and an empty string count as empty; a number, a boolean or a JSON null counts as a
// value. For {"password":""} the answer is true, for {"password":0} it is false.
bool IsEmptyOrMissing(json_t *object, const char *key)
{
   json_t *value = json_object_get(object, key);
   return (value == nullptr) || (json_is_string(value) && (json_string_value(value)[0] == 0));
}

// The message hands out a buffer that has to be released with MemFree. A null result becomes an
// empty text, since std::string must not be built from a null pointer.
std::string MessageUtf8(const OVCPMessage &msg, uint32_t fieldId)
{
   char *text = msg.getFieldAsUtf8String(fieldId);
   std::string value((text != nullptr) ? text : "");
   MemFree(text);
   return value;
}
} // namespace

TrafficObserver::TrafficObserver() : DataCollectionTarget(POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION) {}

TrafficObserver::TrafficObserver(const wchar_t *observerName, const OVCPMessage &request)
    : DataCollectionTarget(observerName, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION)
{
   takeMessageFields(request);
   // configurationPoll clears this flag when it reaches its end.
   m_runtimeFlags |= ODF_CONFIGURATION_POLL_PENDING;
}

// Replaces the stored credentials, but keeps stored passwords that the new text leaves out or
// sends empty. A null text clears everything. Text that doesn't parse is logged and stored
// unchanged.
void TrafficObserver::setCredentials(const char *text, const TrafficConnectorInterface *connector)
{
   if (text == nullptr)
   {
      LockGuard guard(m_mutex);
      m_credentials.clear();
      return;
   }
   std::string merged = text;
   json_error_t error;
   json_t *update = json_loads(text, 0, &error);
   if (update == nullptr)
      ovlog_write_tag(OVLOG_WARNING, TRAFFIC_OBSERVER_TAG, L"TrafficObserver(%ls [%u]): failed to parse credentials JSON on line %d: %hs", name,
                      id, error.line, error.text);
   LockGuard guard(m_mutex);
   json_t *stored = m_credentials.empty() ? nullptr : json_loads(m_credentials.c_str(), 0, nullptr);
   // json_is_object is false for a null pointer, so this also covers nothing stored and text that
   // failed to parse.
   if (json_is_object(update) && json_is_object(stored) && (connector != nullptr))
   {
      bool copied = false;
      for (size_t i = 0; i < connector->credentialFieldCount; i++)
      {
         const TrafficConnectorCredentialField &field = connector->credentialFields[i];
         // Passes on to the copy when the field is a password, is empty in the update and has a
         // stored value. With the password secret stored and an empty one sent, secret is kept; a
         // url that is left out is not brought back.
         if ((field.type != TRAFFIC_CREDENTIAL_PASSWORD) || !IsEmptyOrMissing(update, field.name) ||
             (json_object_get(stored, field.name) == nullptr))
            continue;
         // json_object_set adds a reference of its own, so the value stays alive when stored is
         // released below.
         json_object_set(update, field.name, json_object_get(stored, field.name));
         copied = true;
      }
      // Without a copied field the client's text is kept exactly as sent, with its spacing and key
      // order.
      if (copied)
         merged = json_document_text(update);
   }
   json_decref(stored);
   json_decref(update);
   m_credentials = merged;
}

// Returns a copy the caller must release, without the password fields, or null when there is no
// connector to tell which fields those are.
json_t *TrafficObserver::sanitizedCredentials(const TrafficConnectorInterface *connector) const
{
   if (connector == nullptr)
      return nullptr;
   json_t *credentials = copyConnectorConfiguration();
   if (credentials == nullptr)
      return nullptr;
   // Fields cannot be removed by name from a non-object such as an array, so its content is held
   // back and an empty object shown.
   if (!json_is_object(credentials))
   {
      json_decref(credentials);
      return json_object();
   }
   for (size_t i = 0; i < connector->credentialFieldCount; i++)
   {
      if (connector->credentialFields[i].type == TRAFFIC_CREDENTIAL_PASSWORD)
         json_object_del(credentials, connector->credentialFields[i].name);
   }
   return credentials;
}

void TrafficObserver::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   const TrafficConnectorInterface *connector = FindTrafficConnector(m_connectorName.cstr());
   msg->setField(VID_CONNECTOR_NAME, m_connectorName.cstr());
   msg->setField(VID_CONNECTOR_LOADED, static_cast<int16_t>((connector != nullptr) ? 1 : 0));
   json_t *credentials = sanitizedCredentials(connector);
   // A null result, as without a loaded connector, is sent as an empty string.
   msg->setFieldFromUtf8String(VID_CONNECTOR_CREDENTIALS, (credentials != nullptr) ? json_document_text(credentials).c_str() : "");
   json_decref(credentials);
   msg->setField(VID_ZONE_UIN, m_zoneUIN);
   msg->setField(VID_LINKED_NODE_ID, m_linkedNodeId);
   msg->setField(VID_REMOVAL_POLICY, m_removalPolicy);
   msg->setField(VID_GRACE_PERIOD, m_gracePeriod);
   msg->setFieldFromUtf8String(VID_SYNC_CONFIG, m_syncConfig.c_str());
   msg->setField(VID_LAST_DISCOVERY_STATUS, m_lastDiscoveryStatus);
   msg->setField(VID_LAST_DISCOVERY_TIME, static_cast<uint32_t>(m_lastDiscoveryTime));
   msg->setFieldFromUtf8String(VID_LAST_DISCOVERY_MESSAGE, m_lastDiscoveryMessage.c_str());
   msg->setField(VID_CONNECTION_STATE, m_connectionState);
   msg->setFieldFromUtf8String(VID_BACKEND_PRODUCT, m_product.c_str());
   msg->setFieldFromUtf8String(VID_VERSION, m_version.c_str());
   msg->setFieldFromUtf8String(VID_BACKEND_EDITION, m_edition.c_str());
   msg->setField(VID_CAPABILITIES, m_capabilities);
}

uint32_t TrafficObserver::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   takeMessageFields(msg);
   return DataCollectionTarget::modifyFromMessageInternal(msg, session);
}

// Changes what the message contains and leaves the other settings alone, so a client can send a
// single field. The constructor uses it as well.
void TrafficObserver::takeMessageFields(const OVCPMessage &msg)
{
   // The name comes before the credentials because the connector is looked up by it: a message
   // with both is merged by the fields of the new connector.
   if (msg.isFieldExist(VID_CONNECTOR_NAME))
   {
      wchar_t *connectorName = msg.getFieldAsString(VID_CONNECTOR_NAME);
      m_connectorName = (connectorName != nullptr) ? connectorName : L"";
      MemFree(connectorName);
   }
   if (msg.isFieldExist(VID_CONNECTOR_CREDENTIALS))
   {
      const TrafficConnectorInterface *connector = FindTrafficConnector(m_connectorName.cstr());
      // With no connector setCredentials would have no field list to merge by, and an empty
      // password from a client would replace the stored one.
      if (connector != nullptr)
         setCredentials(MessageUtf8(msg, VID_CONNECTOR_CREDENTIALS).c_str(), connector);
      else
         ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 4, L"TrafficObserver(%ls [%u]): credentials update ignored because connector \"%ls\" is not loaded",
                         name, id, m_connectorName.cstr());
   }
   if (msg.isFieldExist(VID_ZONE_UIN))
      m_zoneUIN = msg.getFieldAsInt32(VID_ZONE_UIN);
   if (msg.isFieldExist(VID_LINKED_NODE_ID))
      m_linkedNodeId = msg.getFieldAsUInt32(VID_LINKED_NODE_ID);
   if (msg.isFieldExist(VID_REMOVAL_POLICY))
      m_removalPolicy = msg.getFieldAsInt16(VID_REMOVAL_POLICY);
   if (msg.isFieldExist(VID_GRACE_PERIOD))
      m_gracePeriod = msg.getFieldAsUInt32(VID_GRACE_PERIOD);
   if (msg.isFieldExist(VID_SYNC_CONFIG))
      m_syncConfig = MessageUtf8(msg, VID_SYNC_CONFIG);
}

json_t *TrafficObserver::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   const TrafficConnectorInterface *connector = FindTrafficConnector(m_connectorName.cstr());
   json_t *credentials = sanitizedCredentials(connector);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "connectorName", json_string_w(m_connectorName.cstr()));
   json_object_set_new(json, "connectorLoaded", json_boolean(connector != nullptr));
   // The object takes over the reference, so credentials is not released here as it is in
   // fillMessageLocked.
   json_object_set_new(json, "credentials", (credentials != nullptr) ? credentials : json_null());
   json_object_set_new(json, "zoneUIN", json_integer(m_zoneUIN));
   json_object_set_new(json, "linkedNodeId", json_integer(m_linkedNodeId));
   json_object_set_new(json, "removalPolicy", json_integer(m_removalPolicy));
   json_object_set_new(json, "gracePeriod", json_integer(m_gracePeriod));
   // An empty configuration leaves the key out. Text that parses is nested as JSON; anything else
   // is given as a plain string, so it is still visible.
   if (!m_syncConfig.empty())
   {
      json_t *syncConfig = json_loads(m_syncConfig.c_str(), 0, nullptr);
      json_object_set_new(json, "syncConfig", (syncConfig != nullptr) ? syncConfig : json_string(m_syncConfig.c_str()));
   }
   json_object_set_new(json, "lastDiscoveryStatus", json_integer(m_lastDiscoveryStatus));
   json_object_set_new(json, "lastDiscoveryTime", json_integer(static_cast<json_int_t>(m_lastDiscoveryTime)));
   json_object_set_new(json, "lastDiscoveryMessage", json_string(m_lastDiscoveryMessage.c_str()));
   json_object_set_new(json, "connectionState", json_integer(m_connectionState));
   json_object_set_new(json, "backendProduct", json_string(m_product.c_str()));
   json_object_set_new(json, "backendVersion", json_string(m_version.c_str()));
   json_object_set_new(json, "backendEdition", json_string(m_edition.c_str()));
   json_object_set_new(json, "capabilities", json_integer(static_cast<json_int_t>(m_capabilities)));
   return json;
}
