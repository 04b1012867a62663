// The JSON form of a NETCONF query definition: what the web API and the
// configuration export read and the JSON configuration import brings in.
#include "ovcore-config-tools-netconf-queries.h"
#include "ovcore-kernel-ids.h"

#include <ovjson.h>

#include <jansson.h>

static uint32_t JsonNumber(json_t *json, const char *member)
{
   return static_cast<uint32_t>(json_object_get_integer_or(json, member, 0));
}

NetconfQueryDefinition::NetconfQueryDefinition(json_t *json, uint32_t id)
    : m_id((id != 0) ? id : CreateUniqueId(IDG_NETCONF_QUERY)), m_guid(uuid::parse(json_object_get_text(json, "guid").cstr())),
      m_name(json_object_get_text(json, "name")), m_description(json_object_get_text(json, "description")),
      m_datastore(static_cast<int16_t>(JsonNumber(json, "datastore"))), m_filterType(static_cast<int16_t>(JsonNumber(json, "filterType"))),
      m_filter(json_object_get_text(json, "filter")), m_cacheRetentionTime(JsonNumber(json, "cacheRetentionTime")),
      m_requestTimeout(JsonNumber(json, "requestTimeout")), m_flags(JsonNumber(json, "flags"))
{
   if (m_guid.isNull())
      m_guid = uuid::generate();
}

json_t *NetconfQueryDefinition::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_id));
   json_object_set_new(root, "guid", json_string_w(m_guid.toString().cstr()));
   json_object_set_new(root, "name", json_string_w(m_name.cstr()));
   json_object_set_new(root, "description", json_string_w(m_description.cstr()));
   json_object_set_new(root, "datastore", json_integer(m_datastore));
   json_object_set_new(root, "filterType", json_integer(m_filterType));
   json_object_set_new(root, "filter", json_string_w(m_filter.cstr()));
   json_object_set_new(root, "cacheRetentionTime", json_integer(m_cacheRetentionTime));
   json_object_set_new(root, "requestTimeout", json_integer(m_requestTimeout));
   json_object_set_new(root, "flags", json_integer(m_flags));
   return root;
}

void ExportNetconfQueryDefinitions(json_t *array, size_t count, const uint32_t *ids)
{
   for (size_t i = 0; i < count; i++)
   {
      std::shared_ptr<NetconfQueryDefinition> definition = FindNetconfQueryDefinition(ids[i]);
      if (definition != nullptr)
         json_array_append_new(array, definition->toJson());
   }
}
