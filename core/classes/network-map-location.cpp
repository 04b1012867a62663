// Where a client moves a map's elements and how it routes the map's links:
// the positions, the sizes of objects and decorations and the links'
// configuration texts; nothing else of the map changes.
#include "ovcore-classes-networkmap.h"
#include "ovcore-topology-networkmap-fields.h"

#include <ovcp-fields.h>
#include <ovcp.h>

namespace
{
constexpr uint32_t ELEMENT_FIELDS = 100;
constexpr uint32_t LINK_CONFIG_OFFSET = 11;

void MoveElement(NetworkMapElement &element, const OVCPMessage &msg, uint32_t base)
{
   int type = msg.getFieldAsInt16(base + 1);
   element.setPosition(msg.getFieldAsInt32(base + 2), msg.getFieldAsInt32(base + 3));
   // The size travels at other offsets for each type; a type the element
   // does not have leaves its size alone.
   auto *decoration = dynamic_cast<NetworkMapDecoration *>(&element);
   auto *object = dynamic_cast<NetworkMapObject *>(&element);
   if ((type == MAP_ELEMENT_DECORATION) && (decoration != nullptr))
      decoration->setSize(msg.getFieldAsInt32(base + 13), msg.getFieldAsInt32(base + 14));
   else if ((type == MAP_ELEMENT_OBJECT) && (object != nullptr))
      object->setSize(msg.getFieldAsUInt32(base + 11), msg.getFieldAsUInt32(base + 12));
}
} // namespace

void NetworkMap::updateObjectLocation(const OVCPMessage &msg)
{
   LockGuard guard(m_mutex);
   uint32_t elementCount = ReadListCount(msg, VID_NUM_ELEMENTS);
   for (uint32_t k = 0; k < elementCount; k++)
   {
      uint32_t base = VID_LIST_BASE + k * ELEMENT_FIELDS;
      // Only an element the client sent is looked for among the map's.
      if (!msg.isFieldExist(base))
         continue;
      uint32_t id = msg.getFieldAsUInt32(base);
      for (std::unique_ptr<NetworkMapElement> &element : m_content.elements)
         if (element->getId() == id)
         {
            MoveElement(*element, msg, base);
            break;
         }
   }
   uint32_t linkCount = ReadListCount(msg, VID_NUM_LINKS);
   for (uint32_t k = 0; k < linkCount; k++)
   {
      uint32_t base = MAP_LINK_MESSAGE_BASE + k * MAP_LINK_MESSAGE_FIELDS;
      if (!msg.isFieldExist(base))
         continue;
      uint32_t id = msg.getFieldAsUInt32(base);
      for (NetworkMapLink &link : m_content.links)
         if (link.id == id)
         {
            countLink(link, false);
            link.config = MapMessageText(msg, base + LINK_CONFIG_OFFSET);
            countLink(link, true);
            break;
         }
   }
   m_contentVersion++;
   setModified(CHANGE_MAP_CONTENT);
}
