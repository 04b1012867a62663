// The editable link of the styling pass and the data sources of a link's
// configuration: every setter compares before it writes, so a pass that
// asks for what is already there leaves the link unmodified.
#include "ovcore-topology-networkmap-link-container.h"
#include "ovcore-topology-link-data-source-script.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <cwchar>

namespace
{
constexpr wchar_t CONTAINER_DEBUG_TAG[] = L"netmap";
const char *const LOCATION_NAMES[] = {"CENTER", "OBJECT1", "OBJECT2"};
const char *const DIRECTION_NAMES[] = {"NONE", "FORWARD", "REVERSE"};

int DataSourceCodeFromName(json_t *value, const char *const *names, int count)
{
   if (!json_is_string(value))
      return 0;
   for (int i = 0; i < count; i++)
      if (strcasecmp(json_string_value(value), names[i]) == 0)
         return i;
   return 0;
}

const char *DataSourceCodeName(int code, const char *const *names)
{
   return ((code >= 0) && (code <= 2)) ? names[code] : names[0];
}

json_t *DataSourceList(json_t *config)
{
   json_t *list = json_object_get(config, "dciList");
   if (!json_is_array(list))
   {
      list = json_array();
      json_object_set_new(config, "dciList", list);
   }
   return list;
}

bool SetDataSourceText(json_t *item, const char *member, const wchar_t *text)
{
   json_t *value = json_string_w(text);
   if (json_equal(json_object_get(item, member), value))
   {
      json_decref(value);
      return false;
   }
   json_object_set_new(item, member, value);
   return true;
}

bool SetDataSourceCode(json_t *item, const char *member, int code, const char *const *names)
{
   json_t *current = json_object_get(item, member);
   if (json_is_string(current) && (DataSourceCodeFromName(current, names, 3) == code) && (strcmp(json_string_value(current), DataSourceCodeName(code, names)) == 0))
      return false;
   json_object_set_new(item, member, json_string(DataSourceCodeName(code, names)));
   return true;
}
} // namespace

LinkDataSource LinkDataSource::fromJson(json_t *item)
{
   LinkDataSource source;
   source.nodeId = static_cast<uint32_t>(json_object_get_integer_or(item, "nodeId", 0));
   source.dciId = static_cast<uint32_t>(json_object_get_integer_or(item, "dciId", 0));
   source.formatString = json_object_get_text(item, "formatString");
   source.name = json_object_get_text(item, "name");
   source.system = json_boolean_or(json_object_get(item, "system"), false);
   source.location = DataSourceCodeFromName(json_object_get(item, "location"), LOCATION_NAMES, 3);
   source.direction = DataSourceCodeFromName(json_object_get(item, "direction"), DIRECTION_NAMES, 3);
   return source;
}

NetworkMapLinkContainer::~NetworkMapLinkContainer()
{
   json_decref(m_config);
}

json_t *NetworkMapLinkContainer::getConfig() const
{
   if (m_config != nullptr)
      return m_config;
   if (!m_link.config.isEmpty())
   {
      char *utf8 = m_link.config.getUTF8String();
      json_error_t error;
      m_config = json_loads(utf8, 0, &error);
      MemFree(utf8);
      if (!json_is_object(m_config))
      {
         ovlog_debug_tag(CONTAINER_DEBUG_TAG, 6, L"Cannot parse response JSON: %hs", error.text);
         json_decref(m_config);
         m_config = nullptr;
      }
   }
   if (m_config == nullptr)
      m_config = json_pack("{s:i,s:[],s:[]}", "routing", 0, "dciList", "objectStatusList");
   return m_config;
}

uint32_t NetworkMapLinkContainer::getConfigValue(const char *member) const
{
   return static_cast<uint32_t>(json_integer_or(json_object_get(getConfig(), member), 0));
}

bool NetworkMapLinkContainer::getConfigFlag(const char *member) const
{
   return json_boolean_or(json_object_get(getConfig(), member), false);
}

bool NetworkMapLinkContainer::setInteger(const char *member, uint32_t value)
{
   if (getConfigValue(member) == value)
      return false;
   json_object_set_new(getConfig(), member, json_integer(value));
   m_modified = true;
   return true;
}

bool NetworkMapLinkContainer::setBoolean(const char *member, bool value)
{
   if (getConfigFlag(member) == value)
      return false;
   json_object_set_new(getConfig(), member, json_boolean(value));
   m_modified = true;
   return true;
}

void NetworkMapLinkContainer::setText(String *target, const wchar_t *text)
{
   String value = (text != nullptr) ? String(text) : String();
   if (target->equals(value))
      return;
   *target = value;
   m_modified = true;
}

void NetworkMapLinkContainer::setInterface(uint32_t *target, uint32_t interfaceId)
{
   if (*target == interfaceId)
      return;
   *target = interfaceId;
   m_modified = true;
}

void NetworkMapLinkContainer::setInterface1(uint32_t interfaceId)
{
   setInterface(&m_link.interface1, interfaceId);
}

void NetworkMapLinkContainer::setInterface2(uint32_t interfaceId)
{
   setInterface(&m_link.interface2, interfaceId);
}

void NetworkMapLinkContainer::setName(const wchar_t *name)
{
   setText(&m_link.name, name);
}

void NetworkMapLinkContainer::setConnectorName1(const wchar_t *name)
{
   setText(&m_link.connectorName1, name);
}

void NetworkMapLinkContainer::setConnectorName2(const wchar_t *name)
{
   setText(&m_link.connectorName2, name);
}

void NetworkMapLinkContainer::setRoutingAlgorithm(uint32_t routing)
{
   if (routing <= 3)
      setInteger("routing", routing);
}

void NetworkMapLinkContainer::setWidth(uint32_t width)
{
   setInteger("width", width);
}

void NetworkMapLinkContainer::setStyle(uint32_t style)
{
   if (style <= 5)
      setInteger("style", style);
}

void NetworkMapLinkContainer::setColorSource(int source)
{
   if (m_link.colorSource == source)
      return;
   m_link.colorSource = source;
   m_modified = true;
}

void NetworkMapLinkContainer::setColorSourceToObjectStatus(const std::vector<uint32_t> &objects, bool useActiveThresholds,
                                                           bool useInterfaceUtilization)
{
   setColorSource(MAP_LINK_COLOR_SOURCE_OBJECT_STATUS);
   json_t *config = getConfig();
   json_t *list = json_object_get(config, "objectStatusList");
   if (!json_is_array(list))
   {
      list = json_array();
      json_object_set_new(config, "objectStatusList", list);
      m_modified = true;
   }
   for (size_t i = json_array_size(list); i-- > 0;)
   {
      auto id = static_cast<uint32_t>(json_integer_or(json_array_get(list, i), 0));
      bool wanted = false;
      for (uint32_t o : objects)
         wanted = wanted || (o == id);
      if (!wanted)
      {
         json_array_remove(list, i);
         m_modified = true;
      }
   }
   for (uint32_t o : objects)
   {
      bool present = false;
      for (size_t i = 0; i < json_array_size(list); i++)
         present = present || (static_cast<uint32_t>(json_integer_or(json_array_get(list, i), 0)) == o);
      if (!present)
      {
         json_array_append_new(list, json_integer(o));
         m_modified = true;
      }
   }
   setBoolean("useActiveThresholds", useActiveThresholds);
   setBoolean("useInterfaceUtilization", useInterfaceUtilization);
}

void NetworkMapLinkContainer::setColorSourceToScript(const wchar_t *scriptName)
{
   setColorSource(MAP_LINK_COLOR_SOURCE_SCRIPT);
   setText(&m_link.colorProvider, scriptName);
}

void NetworkMapLinkContainer::setColorSourceToCustomColor(uint32_t color)
{
   setColorSource(MAP_LINK_COLOR_SOURCE_CUSTOM_COLOR);
   if (m_link.color != color)
   {
      m_link.color = color;
      m_modified = true;
   }
}

void NetworkMapLinkContainer::appendDataSource(uint32_t nodeId, uint32_t dciId, const wchar_t *formatString, int location, int direction,
                                               bool system)
{
   json_t *item = json_object();
   json_object_set_new(item, "nodeId", json_integer(nodeId));
   json_object_set_new(item, "dciId", json_integer(dciId));
   json_object_set_new(item, "type", json_integer(1));
   json_object_set_new(item, "location", json_string(DataSourceCodeName(location, LOCATION_NAMES)));
   json_object_set_new(item, "direction", json_string(DataSourceCodeName(direction, DIRECTION_NAMES)));
   json_object_set_new(item, "system", json_boolean(system));
   json_object_set_new(item, "formatString", json_string_w(formatString));
   json_array_append_new(DataSourceList(getConfig()), item);
   m_modified = true;
}

void NetworkMapLinkContainer::updateDataSource(uint32_t nodeId, uint32_t dciId, const wchar_t *formatString, int location, int direction)
{
   json_t *list = DataSourceList(getConfig());
   size_t index;
   json_t *item;
   json_array_foreach(list, index, item)
   {
      if (static_cast<uint32_t>(json_object_get_integer_or(item, "dciId", 0)) != dciId)
         continue;
      bool changed = SetDataSourceText(item, "formatString", formatString);
      changed = SetDataSourceCode(item, "location", location, LOCATION_NAMES) || changed;
      changed = SetDataSourceCode(item, "direction", direction, DIRECTION_NAMES) || changed;
      if (json_boolean_or(json_object_get(item, "system"), false) || !json_is_boolean(json_object_get(item, "system")))
      {
         json_object_set_new(item, "system", json_false());
         changed = true;
      }
      m_modified = m_modified || changed;
      return;
   }
   appendDataSource(nodeId, dciId, formatString, location, direction, false);
}

void NetworkMapLinkContainer::addSystemDataSource(uint32_t nodeId, uint32_t dciId, const wchar_t *formatString, int location, int direction)
{
   appendDataSource(nodeId, dciId, formatString, location, direction, true);
}

void NetworkMapLinkContainer::clearDataSource()
{
   json_t *list = DataSourceList(getConfig());
   if (json_array_size(list) == 0)
      return;
   json_array_clear(list);
   m_modified = true;
}

void NetworkMapLinkContainer::removeDataSource(int index)
{
   if ((index >= 0) && (json_array_remove(DataSourceList(getConfig()), static_cast<size_t>(index)) == 0))
      m_modified = true;
}

void NetworkMapLinkContainer::removeSystemDataSources()
{
   // A link without configuration has no data sources to lose.
   if ((m_config == nullptr) && m_link.config.isEmpty())
      return;
   json_t *list = DataSourceList(getConfig());
   for (size_t i = json_array_size(list); i-- > 0;)
   {
      if (json_boolean_or(json_object_get(json_array_get(list, i), "system"), false))
      {
         json_array_remove(list, i);
         m_modified = true;
      }
   }
}

std::vector<LinkDataSource> NetworkMapLinkContainer::getDataSources() const
{
   std::vector<LinkDataSource> sources;
   json_t *list = json_object_get(getConfig(), "dciList");
   size_t index;
   json_t *item;
   json_array_foreach(list, index, item)
   {
      sources.push_back(LinkDataSource::fromJson(item));
   }
   return sources;
}

OVSL_Value *NetworkMapLinkContainer::getColorObjectsForOVSL(OVSL_VM *vm) const
{
   auto array = new OVSL_Array(vm);
   json_t *list = json_object_get(getConfig(), "objectStatusList");
   size_t index;
   json_t *item;
   json_array_foreach(list, index, item)
   {
      array->append(vm->createValue(static_cast<uint32_t>(json_integer_or(item, 0))));
   }
   return vm->createValue(array);
}

OVSL_Value *NetworkMapLinkContainer::getDataSourcesForOVSL(OVSL_VM *vm) const
{
   auto array = new OVSL_Array(vm);
   for (LinkDataSource &source : getDataSources())
      array->append(CreateLinkDataSourceScriptObject(vm, std::move(source)));
   return vm->createValue(array);
}

NetworkMapLink NetworkMapLinkContainer::takeLink()
{
   if (m_config != nullptr)
      m_link.config = String(json_document_text(m_config).c_str());
   return m_link;
}
