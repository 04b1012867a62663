// A network map in the object message of the client protocol: its settings,
// auto-bind settings, whether its last update failed, its elements (from VID_LIST_BASE, 100
// fields each) and links (from 0x40000000, 20 fields each), and a client's
// change of the settings and, when it sends VID_NUM_ELEMENTS, of the whole
// content.
#include "ovcore-classes-networkmap.h"
#include "ovcore-topology-networkmap-fields.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr size_t MAX_MESSAGE_SEED_OBJECTS = 4096;

void ReadMessageSettings(const OVCPMessage &msg, NetworkMapSettings *s)
{
   if (msg.isFieldExist(VID_DISPLAY_PRIORITY))
      s->displayPriority = msg.getFieldAsUInt32(VID_DISPLAY_PRIORITY);
   if (msg.isFieldExist(VID_LAYOUT))
      s->layout = msg.getFieldAsUInt16(VID_LAYOUT);
   if (msg.isFieldExist(VID_LINK_COLOR))
      s->defaultLinkColor = msg.getFieldAsUInt32(VID_LINK_COLOR);
   if (msg.isFieldExist(VID_LINK_COLOR_SOURCE))
      s->defaultLinkColorSource = msg.getFieldAsUInt16(VID_LINK_COLOR_SOURCE);
   if (msg.isFieldExist(VID_LINK_ROUTING))
      s->defaultLinkRouting = msg.getFieldAsUInt16(VID_LINK_ROUTING);
   if (msg.isFieldExist(VID_LINK_WIDTH))
      s->defaultLinkWidth = msg.getFieldAsUInt16(VID_LINK_WIDTH);
   if (msg.isFieldExist(VID_LINK_STYLE))
      s->defaultLinkStyle = msg.getFieldAsUInt16(VID_LINK_STYLE);
   if (msg.isFieldExist(VID_OBJECT_DISPLAY_MODE))
      s->objectDisplayMode = msg.getFieldAsUInt16(VID_OBJECT_DISPLAY_MODE);
   if (msg.isFieldExist(VID_BACKGROUND_COLOR))
      s->backgroundColor = msg.getFieldAsUInt32(VID_BACKGROUND_COLOR);
   // The placement belongs to the image: it travels only with it.
   if (msg.isFieldExist(VID_IMAGE))
   {
      s->background = msg.getFieldAsGUID(VID_IMAGE);
      s->backgroundLatitude = msg.getFieldAsDouble(VID_BACKGROUND_LATITUDE);
      s->backgroundLongitude = msg.getFieldAsDouble(VID_BACKGROUND_LONGITUDE);
      s->backgroundZoom = msg.getFieldAsInt16(VID_BACKGROUND_ZOOM);
   }
   if (msg.isFieldExist(VID_WIDTH))
      s->width = msg.getFieldAsUInt32(VID_WIDTH);
   if (msg.isFieldExist(VID_HEIGHT))
      s->height = msg.getFieldAsUInt32(VID_HEIGHT);
   if (msg.isFieldExist(VID_CANVAS_TYPE))
      s->canvasType = msg.getFieldAsUInt16(VID_CANVAS_TYPE);
   if (msg.isFieldExist(VID_INITIAL_VIEW_MODE))
      s->initialViewMode = msg.getFieldAsUInt16(VID_INITIAL_VIEW_MODE);
   if (msg.isFieldExist(VID_LINK_MERGE_THRESHOLD))
      s->linkMergeThreshold = msg.getFieldAsInt32(VID_LINK_MERGE_THRESHOLD);
}

std::vector<std::unique_ptr<NetworkMapElement>> ReadMessageElements(const OVCPMessage &msg)
{
   std::vector<std::unique_ptr<NetworkMapElement>> elements;
   int count = ReadListCount(msg, VID_NUM_ELEMENTS);
   for (int k = 0; k < count; k++)
      elements.push_back(CreateMapElementFromMessage(msg, MAP_ELEMENT_MESSAGE_BASE + k * MAP_ELEMENT_MESSAGE_FIELDS));
   return elements;
}

std::vector<NetworkMapLink> ReadMessageLinks(const OVCPMessage &msg)
{
   std::vector<NetworkMapLink> links;
   int count = ReadListCount(msg, VID_NUM_LINKS);
   for (int k = 0; k < count; k++)
      links.emplace_back(msg, MAP_LINK_MESSAGE_BASE + k * MAP_LINK_MESSAGE_FIELDS);
   return links;
}
} // namespace

void NetworkMap::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageLocked(msg, userId);
   const NetworkMapSettings &s = m_settings;
   msg->setField(VID_MAP_TYPE, static_cast<int16_t>(m_mapType));
   msg->setField(VID_LAYOUT, static_cast<int16_t>(s.layout));
   msg->setField(VID_DISCOVERY_RADIUS, static_cast<int16_t>(m_discoveryRadius));
   msg->setFieldFromInt32Array(VID_SEED_OBJECTS, m_seedObjects.size(), m_seedObjects.getBuffer());
   msg->setField(VID_IMAGE, s.background);
   msg->setField(VID_BACKGROUND_LATITUDE, s.backgroundLatitude);
   msg->setField(VID_BACKGROUND_LONGITUDE, s.backgroundLongitude);
   msg->setField(VID_BACKGROUND_ZOOM, s.backgroundZoom);
   msg->setField(VID_LINK_COLOR, s.defaultLinkColor);
   msg->setField(VID_LINK_COLOR_SOURCE, static_cast<int16_t>(s.defaultLinkColorSource));
   msg->setField(VID_LINK_ROUTING, static_cast<int16_t>(s.defaultLinkRouting));
   msg->setField(VID_LINK_WIDTH, static_cast<int16_t>(s.defaultLinkWidth));
   msg->setField(VID_LINK_STYLE, static_cast<int16_t>(s.defaultLinkStyle));
   msg->setField(VID_BACKGROUND_COLOR, s.backgroundColor);
   msg->setField(VID_OBJECT_DISPLAY_MODE, static_cast<int16_t>(s.objectDisplayMode));
   msg->setField(VID_FILTER, m_filterSource);
   msg->setField(VID_LINK_STYLING_SCRIPT, m_linkStylingScriptSource);
   msg->setField(VID_WIDTH, s.width);
   msg->setField(VID_HEIGHT, s.height);
   msg->setField(VID_DISPLAY_PRIORITY, s.displayPriority);
   msg->setField(VID_CANVAS_TYPE, static_cast<int16_t>(s.canvasType));
   msg->setField(VID_INITIAL_VIEW_MODE, static_cast<int16_t>(s.initialViewMode));
   msg->setField(VID_LINK_MERGE_THRESHOLD, s.linkMergeThreshold);
   msg->setField(VID_MAP_UPDATE_FAILED, static_cast<int16_t>(m_updateFailed ? 1 : 0));

   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_content.elements.size()));
   uint32_t base = MAP_ELEMENT_MESSAGE_BASE;
   for (const std::unique_ptr<NetworkMapElement> &element : m_content.elements)
   {
      element->fillMessage(msg, base);
      base += MAP_ELEMENT_MESSAGE_FIELDS;
   }
   msg->setField(VID_NUM_LINKS, static_cast<uint32_t>(m_content.links.size()));
   base = MAP_LINK_MESSAGE_BASE;
   for (const NetworkMapLink &link : m_content.links)
   {
      link.fillMessage(msg, base);
      base += MAP_LINK_MESSAGE_FIELDS;
   }
}

void NetworkMap::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageUnlocked(msg, userId);
   AutoBindTarget::fillMessage(msg);
}

uint32_t NetworkMap::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   AutoBindTarget::modifyFromMessage(msg);
   ReadMessageSettings(msg, &m_settings);
   if (msg.isFieldExist(VID_MAP_TYPE))
      m_mapType = msg.getFieldAsUInt16(VID_MAP_TYPE);
   if (msg.isFieldExist(VID_SEED_OBJECTS))
   {
      std::vector<uint32_t> ids(MAX_MESSAGE_SEED_OBJECTS);
      replaceSeedObjects(ids.data(), msg.getFieldAsInt32Array(VID_SEED_OBJECTS, ids.size(), ids.data()));
   }
   if (msg.isFieldExist(VID_DISCOVERY_RADIUS))
      m_discoveryRadius = radiusFromRequest(msg.getFieldAsInt32(VID_DISCOVERY_RADIUS));
   if (msg.isFieldExist(VID_FILTER))
      setFilter(MapMessageText(msg, VID_FILTER).trimmed());
   if (msg.isFieldExist(VID_LINK_STYLING_SCRIPT))
      setLinkStylingScript(MapMessageText(msg, VID_LINK_STYLING_SCRIPT).trimmed());
   if (msg.isFieldExist(VID_NUM_ELEMENTS))
      replaceContent(ReadMessageElements(msg), ReadMessageLinks(msg));
   return NetObj::modifyFromMessageInternal(msg, session);
}
