// A network map's link: its message and JSON forms, its update from a topology connection, and
// the data sources and status objects its configuration names.
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-networkmap-fields.h"
#include "ovcore-topology-networkmap-link.h"

#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>

#include <memory>
#include <string>

namespace
{
constexpr wchar_t LINK_DEBUG_TAG[] = L"netmap";

struct JsonRelease
{
   void operator()(json_t *value) const { json_decref(value); }
};
using JsonDocument = std::unique_ptr<json_t, JsonRelease>;


JsonDocument ParseConfig(const String &config, json_error_t *error)
{
   char *utf8 = config.getUTF8String();
   JsonDocument document(json_loads(utf8, 0, error));
   MemFree(utf8);
   return document;
}

bool TakeText(String *target, const String &source)
{
   if (target->equals(source))
      return false;
   *target = source;
   return true;
}

// Links of a VPN and wireless links are drawn in a style of their own; 0 for other types.
int StyleForLinkType(int type)
{
   if (type == LINK_TYPE_VPN)
      return 3;
   if (type == LINK_TYPE_WIRELESS)
      return 2;
   return 0;
}

// The configuration as the counting readers see it: null, logged, when it does not parse.
JsonDocument ParseCountedConfig(const String &config, uint32_t linkId, const wchar_t *reader)
{
   json_error_t error;
   JsonDocument document = ParseConfig(config, &error);
   if (document == nullptr)
      ovlog_debug_tag(LINK_DEBUG_TAG, 6, L"NetworkMapLink::%ls(%d): Failed to load json (%hs)", reader, linkId, error.text);
   return document;
}

} // namespace

NetworkMapLink::NetworkMapLink(uint32_t linkId, uint32_t firstElement, uint32_t firstInterface, uint32_t secondElement,
                               uint32_t secondInterface, int linkType)
    : id(linkId), element1(firstElement), element2(secondElement), interface1(firstInterface), interface2(secondInterface),
      type(linkType)
{
}

NetworkMapLink::NetworkMapLink(const OVCPMessage &msg, uint32_t base)
    : id(msg.getFieldAsUInt32(base)), element1(msg.getFieldAsUInt32(base + 5)), element2(msg.getFieldAsUInt32(base + 6)),
      interface1(msg.getFieldAsUInt32(base + 12)), interface2(msg.getFieldAsUInt32(base + 13)), type(msg.getFieldAsInt16(base + 2)),
      name(MapMessageText(msg, base + 1)), connectorName1(MapMessageText(msg, base + 3)), connectorName2(MapMessageText(msg, base + 4)),
      flags(msg.getFieldAsUInt32(base + 7)), colorSource(msg.getFieldAsInt16(base + 8)), color(msg.getFieldAsUInt32(base + 9)),
      colorProvider(MapMessageText(msg, base + 10)), config(MapMessageText(msg, base + 11))
{
}

void NetworkMapLink::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   msg->setField(base, id);
   msg->setField(base + 1, name);
   msg->setField(base + 2, static_cast<int16_t>(type));
   msg->setField(base + 3, element1);
   msg->setField(base + 4, element2);
   msg->setField(base + 5, connectorName1);
   msg->setField(base + 6, connectorName2);
   msg->setField(base + 7, flags);
   msg->setField(base + 8, static_cast<int16_t>(colorSource));
   msg->setField(base + 9, color);
   msg->setField(base + 10, colorProvider);
   if (!config.isEmpty())
      msg->setField(base + 11, config);
   msg->setField(base + 12, interface1);
   msg->setField(base + 13, interface2);
}

json_t *NetworkMapLink::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "element1", json_integer(element1));
   json_object_set_new(root, "element2", json_integer(element2));
   json_object_set_new(root, "interface1", json_integer(interface1));
   json_object_set_new(root, "interface2", json_integer(interface2));
   json_object_set_new(root, "type", json_integer(type));
   json_object_set_new(root, "name", MapTextOrNull(name));
   json_object_set_new(root, "connectorName1", MapTextOrNull(connectorName1));
   json_object_set_new(root, "connectorName2", MapTextOrNull(connectorName2));
   json_object_set_new(root, "flags", json_integer(flags));
   json_object_set_new(root, "colorSource", json_integer(colorSource));
   json_object_set_new(root, "color", json_integer(color));
   json_object_set_new(root, "colorProvider", MapTextOrNull(colorProvider));
   if (!config.isEmpty())
      json_object_set_new(root, "config", json_string_w(config.cstr()));
   return root;
}

bool NetworkMapLink::update(const ObjLink &topologyLink, bool updateNames)
{
   if (flags & MAP_LINK_LOCKED)
      return false;
   bool changed = (interface1 != topologyLink.interface1) || (interface2 != topologyLink.interface2);
   interface1 = topologyLink.interface1;
   interface2 = topologyLink.interface2;
   if (updateNames)
   {
      changed = TakeText(&name, topologyLink.name) || changed;
      changed = TakeText(&connectorName1, topologyLink.connectorName1) || changed;
      changed = TakeText(&connectorName2, topologyLink.connectorName2) || changed;
   }

   JsonDocument document;
   if (config.isEmpty())
   {
      document.reset(json_pack("{s:[]}", "dciList"));
   }
   else
   {
      json_error_t error;
      document = ParseConfig(config, &error);
      if (document == nullptr)
      {
         ovlog_debug_tag(LINK_DEBUG_TAG, 6, L"NetworkMapLink::update(%u): Failed to load JSON", id);
         document.reset(json_pack("{s:i,s:[]}", "routing", 0, "dciList"));
      }
   }

   bool rewrite = false;
   int style = StyleForLinkType(topologyLink.type);
   if ((style != 0) && (json_object_get_integer_or(document.get(), "style", -1) != style))
   {
      json_object_set_new(document.get(), "style", json_integer(style));
      rewrite = true;
   }
   json_t *statusObjects = json_object_get(document.get(), "objectStatusList");
   if (json_is_array(statusObjects) && (json_array_size(statusObjects) > 0))
   {
      json_array_clear(statusObjects);
      rewrite = true;
   }
   if (rewrite)
      config = String(json_document_text(document.get()).c_str());
   return changed || rewrite;
}

void NetworkMapLink::getDciList(CountingHashSet<uint32_t> *dciSet, bool add) const
{
   if (config.isEmpty())
      return;
   ovlog_debug_tag(LINK_DEBUG_TAG, 7, L"NetworkMapLink::getDciList(%u): link configuration: %ls", id, config.cstr());
   JsonDocument document = ParseCountedConfig(config, id, L"getDciList");
   if (document == nullptr)
      return;
   json_t *items = json_object_get(document.get(), "dciList");
   size_t index;
   json_t *item;
   json_array_foreach(items, index, item)
   {
      MapCount(dciSet, static_cast<uint32_t>(json_object_get_integer_or(item, "dciId", 0)), add);
   }
}

void NetworkMapLink::updateColorSourceObjectList(CountingHashSet<uint32_t> *objectSet, bool add) const
{
   if (config.isEmpty() || (colorSource != MAP_LINK_COLOR_SOURCE_OBJECT_STATUS))
      return;
   JsonDocument document = ParseCountedConfig(config, id, L"updateColorSourceObjectList");
   if (document == nullptr)
      return;
   json_t *objects = json_object_get(document.get(), "objectStatusList");
   size_t index;
   json_t *object;
   json_array_foreach(objects, index, object)
   {
      if (json_is_integer(object))
         MapCount(objectSet, static_cast<uint32_t>(json_integer_value(object)), add);
   }
}
