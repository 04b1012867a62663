// A traffic observer changed through its JSON form, and the host alias
// settings read from its sync configuration.
#include "ovcore-business-traffic-connector.h"
#include "ovcore-business-trafficobserver.h"

#include <jansson.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovstring.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <strings.h>

namespace
{
// A document member kept as text: an object or array as compact JSON, a
// string as it stands, null as none; false for any other type.
bool DocumentText(json_t *value, std::string *text)
{
   if (json_is_null(value))
      text->clear();
   else if (json_is_object(value) || json_is_array(value) || json_is_string(value))
      *text = json_document_text(value);
   else
      return false;
   return true;
}

// A number of the sync configuration: an integer, a numeric string, or
// true as 1 and false as 0.
bool SyncNumber(json_t *value, int64_t *number)
{
   if (json_is_integer(value) || json_is_boolean(value))
   {
      *number = json_integer_or(value, 0);
      return true;
   }
   if (json_is_string(value))
   {
      char *end;
      long long parsed = strtoll(json_string_value(value), &end, 0);
      if ((end != json_string_value(value)) && (*end == 0))
      {
         *number = parsed;
         return true;
      }
   }
   return false;
}
} // namespace

uint32_t TrafficObserver::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   json_t *value = json_object_get(data, "connectorName");
   if (value != nullptr)
   {
      if (!json_is_string(value))
         return RCC_INVALID_ARGUMENT;
      m_connectorName = String(json_string_value(value));
   }
   value = json_object_get(data, "credentials");
   if (value != nullptr)
   {
      std::string text;
      if (!DocumentText(value, &text))
         return RCC_INVALID_ARGUMENT;
      const TrafficConnectorInterface *connector = FindTrafficConnector(m_connectorName.cstr());
      if (connector != nullptr)
         setCredentials(json_is_null(value) ? nullptr : text.c_str(), connector);
   }
   value = json_object_get(data, "syncConfig");
   if ((value != nullptr) && !DocumentText(value, &m_syncConfig))
      return RCC_INVALID_ARGUMENT;
   struct IntegerKey
   {
      const char *name;
      std::function<void(int64_t)> apply;
   };
   const IntegerKey keys[] = {
       {"zoneUIN", [this](int64_t v) { m_zoneUIN = static_cast<int32_t>(v); }},
       {"linkedNodeId", [this](int64_t v) { m_linkedNodeId = static_cast<uint32_t>(v); }},
       {"removalPolicy", [this](int64_t v) { m_removalPolicy = static_cast<int16_t>(v); }},
       {"gracePeriod", [this](int64_t v) { m_gracePeriod = static_cast<uint32_t>(v); }},
   };
   for (const IntegerKey &key : keys)
   {
      value = json_object_get(data, key.name);
      if (value == nullptr)
         continue;
      if (!json_is_integer(value))
         return RCC_INVALID_ARGUMENT;
      key.apply(json_integer_value(value));
   }
   return DataCollectionTarget::modifyFromJSONInternal(data, session);
}

bool TrafficObserver::isHostAliasSyncEnabled(uint32_t *interval) const
{
   std::string config;
   {
      LockGuard guard(m_mutex);
      config = m_syncConfig;
   }
   *interval = 3600;
   json_t *root = config.empty() ? nullptr : json_loads(config.c_str(), 0, nullptr);
   json_t *aliases = json_object_get(root, "hostAliases");
   json_t *enabled = json_object_get(aliases, "enabled");
   bool on = json_is_true(enabled) || (json_is_string(enabled) && (strcasecmp(json_string_value(enabled), "true") == 0)) ||
             (json_is_integer(enabled) && (json_integer_value(enabled) != 0));
   int64_t seconds;
   if ((root != nullptr) && SyncNumber(json_object_get(aliases, "interval"), &seconds))
      *interval = (seconds < 61) ? 60 : static_cast<uint32_t>(seconds);
   json_decref(root);
   return on;
}
