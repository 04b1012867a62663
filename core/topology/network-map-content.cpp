// A network map's elements and links, copied element by element, and the lookups between
// elements and the objects they show.
#include "ovcore-topology-networkmap-content.h"

namespace
{
// The stored type and the class may disagree (a configuration may name another type than the
// column that chose the class), so the class decides.
const NetworkMapObject *ObjectElement(const NetworkMapElement &element)
{
   return (element.getType() == MAP_ELEMENT_OBJECT) ? dynamic_cast<const NetworkMapObject *>(&element) : nullptr;
}
} // namespace

NetworkMapContent::NetworkMapContent(const NetworkMapContent &source) : links(source.links)
{
   elements.reserve(source.elements.size());
   for (const std::unique_ptr<NetworkMapElement> &element : source.elements)
      elements.push_back(element->clone());
}

uint32_t NetworkMapContent::objectIdFromElementId(uint32_t elementId) const
{
   for (const std::unique_ptr<NetworkMapElement> &element : elements)
   {
      if (element->getId() == elementId)
      {
         const NetworkMapObject *object = ObjectElement(*element);
         return (object != nullptr) ? object->getObjectId() : 0;
      }
   }
   return 0;
}

uint32_t NetworkMapContent::elementIdFromObjectId(uint32_t objectId) const
{
   for (const std::unique_ptr<NetworkMapElement> &element : elements)
   {
      const NetworkMapObject *object = ObjectElement(*element);
      if ((object != nullptr) && (object->getObjectId() == objectId))
         return element->getId();
   }
   return 0;
}
