// A network map as JSON, with its flags by name and auto-bind filters, and a JSON request's
// change of it: every member, and every item of the content, is checked
// before anything is applied, so that a refused request changes nothing.
#include "ovcore-classes-networkmap.h"
#include "ovcore-topology-networkmap-fields.h"

#include <ovjson.h>
#include <ovrcc.h>

#include <vector>

namespace
{
struct FlagName
{
   uint32_t bit;
   const char *name;
};

const FlagName MAP_FLAG_NAMES[] = {
    {0x0001, "showStatusIcon"},        {0x0002, "showStatusFrame"},
    {0x0004, "showStatusBackground"},  {0x0008, "showEndNodes"},
    {0x0010, "calculateStatus"},       {0x0020, "filterObjects"},
    {0x0040, "showLinkDirection"},     {0x0080, "useL1Topology"},
    {0x0100, "centerBackgroundImage"}, {0x0200, "translucentLabelBackground"},
    {0x0400, "dontUpdateLinkText"},    {0x0800, "fitBackgroundImage"},
    {0x1000, "fitToScreen"},           {0x2000, "showAsObjectView"},
    {0x4000, "showTraffic"},           {0x8000, "showWifiClients"},
};

// Members that take an integer or null, null storing 0.
const char *const INTEGER_MEMBERS[] = {
    "displayPriority",
    "mapType",
    "layout",
    "discoveryRadius",
    "defaultLinkColor",
    "defaultLinkColorSource",
    "defaultLinkRouting",
    "defaultLinkWidth",
    "defaultLinkStyle",
    "objectDisplayMode",
    "backgroundColor",
    "width",
    "height",
    "linkMergeThreshold",
};

bool IsAbsentOrMap(json_t *value, bool (*matches)(json_t *))
{
   return (value == nullptr) || matches(value);
}

bool IsMapIntegerOrNull(json_t *value)
{
   return json_is_integer(value) || json_is_null(value);
}

bool IsMapInteger(json_t *value)
{
   return json_is_integer(value);
}

bool IsMapString(json_t *value)
{
   return json_is_string(value);
}

bool IsMapArray(json_t *value)
{
   return json_is_array(value);
}

bool IsMapFlags(json_t *value)
{
   return json_is_integer(value) || json_is_object(value);
}

bool IsMapNumber(json_t *value)
{
   return json_is_number(value);
}

bool IsMapListOfObjects(json_t *list)
{
   if (!json_is_array(list))
      return false;
   size_t index;
   json_t *item;
   json_array_foreach(list, index, item)
   {
      if (!json_is_object(item))
         return false;
   }
   return true;
}

bool IsValidMapDocument(json_t *data)
{
   for (const char *member : INTEGER_MEMBERS)
   {
      if (!IsAbsentOrMap(json_object_get(data, member), IsMapIntegerOrNull))
         return false;
   }
   bool placementValid =
       (json_object_get(data, "background") == nullptr) || (IsAbsentOrMap(json_object_get(data, "backgroundLatitude"), IsMapNumber) &&
                                                            IsAbsentOrMap(json_object_get(data, "backgroundLongitude"), IsMapNumber) &&
                                                            IsAbsentOrMap(json_object_get(data, "backgroundZoom"), IsMapIntegerOrNull));
   json_t *elements = json_object_get(data, "elements");
   json_t *links = json_object_get(data, "links");
   bool contentValid = (elements == nullptr) || (IsMapListOfObjects(elements) && ((links == nullptr) || IsMapListOfObjects(links)));
   return placementValid && contentValid && IsAbsentOrMap(json_object_get(data, "flags"), IsMapFlags) &&
          IsAbsentOrMap(json_object_get(data, "seedObjects"), IsMapArray) &&
          IsAbsentOrMap(json_object_get(data, "canvasType"), IsMapInteger) &&
          IsAbsentOrMap(json_object_get(data, "initialViewMode"), IsMapInteger) &&
          IsAbsentOrMap(json_object_get(data, "filter"), IsMapString) && IsAbsentOrMap(json_object_get(data, "linkScript"), IsMapString);
}

// Present members only; the document was checked first.
template <typename T> void TakeMapInteger(json_t *data, const char *member, T *target)
{
   if (json_t *value = json_object_get(data, member))
      *target = static_cast<T>(json_integer_value(value));
}

void ReadJsonSettings(json_t *data, NetworkMapSettings *s)
{
   TakeMapInteger(data, "displayPriority", &s->displayPriority);
   TakeMapInteger(data, "layout", &s->layout);
   TakeMapInteger(data, "defaultLinkColor", &s->defaultLinkColor);
   TakeMapInteger(data, "defaultLinkColorSource", &s->defaultLinkColorSource);
   TakeMapInteger(data, "defaultLinkRouting", &s->defaultLinkRouting);
   TakeMapInteger(data, "defaultLinkWidth", &s->defaultLinkWidth);
   TakeMapInteger(data, "defaultLinkStyle", &s->defaultLinkStyle);
   TakeMapInteger(data, "objectDisplayMode", &s->objectDisplayMode);
   TakeMapInteger(data, "backgroundColor", &s->backgroundColor);
   TakeMapInteger(data, "width", &s->width);
   TakeMapInteger(data, "height", &s->height);
   TakeMapInteger(data, "linkMergeThreshold", &s->linkMergeThreshold);
   TakeMapInteger(data, "canvasType", &s->canvasType);
   TakeMapInteger(data, "initialViewMode", &s->initialViewMode);
   // The placement belongs to the image: it is taken only with it.
   if (json_t *background = json_object_get(data, "background"))
   {
      s->background = uuid::parseA(json_string_value(background));
      if (json_t *value = json_object_get(data, "backgroundLatitude"))
         s->backgroundLatitude = json_number_value(value);
      if (json_t *value = json_object_get(data, "backgroundLongitude"))
         s->backgroundLongitude = json_number_value(value);
      TakeMapInteger(data, "backgroundZoom", &s->backgroundZoom);
   }
}

uint32_t UpdatedMapFlags(json_t *flags, uint32_t current)
{
   if (json_is_integer(flags))
      return static_cast<uint32_t>(json_integer_value(flags));
   for (const FlagName &flag : MAP_FLAG_NAMES)
   {
      json_t *value = json_object_get(flags, flag.name);
      if (json_is_true(value))
         current |= flag.bit;
      else if (value != nullptr)
         current &= ~flag.bit;
   }
   return current;
}

std::vector<uint32_t> MapSeedIds(json_t *list)
{
   std::vector<uint32_t> ids;
   size_t index;
   json_t *item;
   json_array_foreach(list, index, item)
   {
      ids.push_back(static_cast<uint32_t>(json_integer_value(item)));
   }
   return ids;
}

uint32_t MapMemberNumber(json_t *item, const char *member)
{
   return static_cast<uint32_t>(json_object_get_integer_or(item, member, 0));
}

std::vector<std::unique_ptr<NetworkMapElement>> ReadJsonElements(json_t *list)
{
   std::vector<std::unique_ptr<NetworkMapElement>> elements;
   size_t index;
   json_t *item;
   json_array_foreach(list, index, item)
   {
      elements.push_back(CreateMapElement(static_cast<int>(MapMemberNumber(item, "type")), MapMemberNumber(item, "id"), item,
                                          MapMemberNumber(item, "flags")));
   }
   return elements;
}

// Identifiers in the request are not the link's: each takes the next free one.
std::vector<NetworkMapLink> ReadJsonLinks(json_t *list, uint32_t firstId)
{
   std::vector<NetworkMapLink> links;
   size_t index;
   json_t *item;
   json_array_foreach(list, index, item)
   {
      NetworkMapLink link(firstId + static_cast<uint32_t>(index), MapMemberNumber(item, "element1"), MapMemberNumber(item, "interface1"),
                          MapMemberNumber(item, "element2"), MapMemberNumber(item, "interface2"),
                          static_cast<int>(MapMemberNumber(item, "type")));
      link.name = json_text_or_empty(json_object_get(item, "name"));
      link.connectorName1 = json_text_or_empty(json_object_get(item, "connectorName1"));
      link.connectorName2 = json_text_or_empty(json_object_get(item, "connectorName2"));
      link.colorProvider = json_text_or_empty(json_object_get(item, "colorProvider"));
      link.config = json_text_or_empty(json_object_get(item, "config"));
      link.flags = MapMemberNumber(item, "flags");
      link.colorSource = static_cast<int>(MapMemberNumber(item, "colorSource"));
      link.color = MapMemberNumber(item, "color");
      links.push_back(std::move(link));
   }
   return links;
}
} // namespace

json_t *NetworkMap::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   AutoBindTarget::toJson(json);
   LockGuard guard(m_mutex);
   const NetworkMapSettings &s = m_settings;
   json_object_set_new(json, "mapType", json_integer(m_mapType));
   json_t *seeds = json_array();
   for (uint32_t id : m_seedObjects)
      json_array_append_new(seeds, json_integer(id));
   json_object_set_new(json, "seedObjects", seeds);
   json_object_set_new(json, "discoveryRadius", json_integer(m_discoveryRadius));
   json_object_set_new(json, "layout", json_integer(s.layout));
   json_t *flagNames = json_object();
   for (const FlagName &flag : MAP_FLAG_NAMES)
      json_object_set_new(flagNames, flag.name, json_boolean((NetObj::m_flags & flag.bit) != 0));
   json_object_set_new(json, "flags", flagNames);
   json_object_set_new(json, "backgroundColor", json_integer(s.backgroundColor));
   json_object_set_new(json, "defaultLinkColor", json_integer(s.defaultLinkColor));
   json_object_set_new(json, "defaultLinkColorSource", json_integer(s.defaultLinkColorSource));
   json_object_set_new(json, "defaultLinkRouting", json_integer(s.defaultLinkRouting));
   json_object_set_new(json, "defaultLinkWidth", json_integer(s.defaultLinkWidth));
   json_object_set_new(json, "defaultLinkStyle", json_integer(s.defaultLinkStyle));
   json_object_set_new(json, "objectDisplayMode", json_integer(s.objectDisplayMode));
   json_object_set_new(json, "background", json_string_w(s.background.toString()));
   json_object_set_new(json, "backgroundLatitude", json_real(s.backgroundLatitude));
   json_object_set_new(json, "backgroundLongitude", json_real(s.backgroundLongitude));
   json_object_set_new(json, "backgroundZoom", json_integer(s.backgroundZoom));
   json_t *elements = json_array();
   for (const std::unique_ptr<NetworkMapElement> &element : m_content.elements)
      json_array_append_new(elements, element->toJson());
   json_object_set_new(json, "elements", elements);
   json_t *links = json_array();
   for (const NetworkMapLink &link : m_content.links)
      json_array_append_new(links, link.toJson());
   json_object_set_new(json, "links", links);
   json_object_set_new(json, "filter", MapTextOrNull(m_filterSource));
   json_object_set_new(json, "linkScript", MapTextOrNull(m_linkStylingScriptSource));
   json_object_set_new(json, "width", json_integer(s.width));
   json_object_set_new(json, "height", json_integer(s.height));
   json_object_set_new(json, "displayPriority", json_integer(s.displayPriority));
   json_object_set_new(json, "canvasType", json_integer(s.canvasType));
   json_object_set_new(json, "initialViewMode", json_integer(s.initialViewMode));
   json_object_set_new(json, "linkMergeThreshold", json_integer(s.linkMergeThreshold));
   return json;
}

uint32_t NetworkMap::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   // The binding part checks its members whole before it changes anything,
   // so it goes between the map's check and the map's change.
   if (!IsValidMapDocument(data) || (AutoBindTarget::modifyFromJSON(data) != RCC_SUCCESS))
      return RCC_INVALID_ARGUMENT;
   ReadJsonSettings(data, &m_settings);
   if (json_t *value = json_object_get(data, "mapType"))
      m_mapType = static_cast<uint16_t>(json_integer_value(value));
   if (json_t *value = json_object_get(data, "discoveryRadius"))
   {
      m_discoveryRadius = radiusFromRequest(json_integer_value(value));
   }
   if (json_t *value = json_object_get(data, "flags"))
      NetObj::m_flags = UpdatedMapFlags(value, NetObj::m_flags);
   if (json_t *value = json_object_get(data, "seedObjects"))
   {
      std::vector<uint32_t> ids = MapSeedIds(value);
      replaceSeedObjects(ids.data(), ids.size());
   }
   if (json_t *value = json_object_get(data, "filter"))
      setFilter(String(json_string_value(value)).trimmed());
   if (json_t *value = json_object_get(data, "linkScript"))
      setLinkStylingScript(String(json_string_value(value)).trimmed());
   if (json_t *elements = json_object_get(data, "elements"))
   {
      json_t *links = json_object_get(data, "links");
      replaceContent(ReadJsonElements(elements), (links != nullptr) ? ReadJsonLinks(links, m_nextLinkId) : std::vector<NetworkMapLink>());
   }
   return NetObj::modifyFromJSONInternal(data, session);
}
