// A network map's content replaced by a client: the new elements take over
// what the server keeps of the elements they replace, object elements that
// leave remember where they stood, and the counts start again from the new
// content.
#include "ovcore-classes-networkmap.h"

#include <algorithm>

void NetworkMap::insertDeletedObject(const NetworkMapObjectLocation &location)
{
   bool known = std::any_of(m_deletedObjects.begin(), m_deletedObjects.end(),
                            [&location](const NetworkMapObjectLocation &entry) { return entry.objectId == location.objectId; });
   if (known)
      return;
   m_deletedObjects.insert(m_deletedObjects.begin(), location);
   m_contentVersion++;
   if (m_deletedObjects.size() > MAX_DELETED_MAP_OBJECTS)
      m_deletedObjects.resize(MAX_DELETED_MAP_OBJECTS);
}

void NetworkMap::forgetDeletedObject(uint32_t objectId)
{
   m_deletedObjects.erase(std::remove_if(m_deletedObjects.begin(), m_deletedObjects.end(),
                                         [objectId](const NetworkMapObjectLocation &entry) { return entry.objectId == objectId; }),
                          m_deletedObjects.end());
   m_contentVersion++;
}

void NetworkMap::reconcileElementChanges(const std::vector<std::unique_ptr<NetworkMapElement>> &newElements)
{
   for (const std::unique_ptr<NetworkMapElement> &element : newElements)
   {
      auto current = std::find_if(m_content.elements.begin(), m_content.elements.end(),
                                  [&element](const std::unique_ptr<NetworkMapElement> &e)
                                  { return (e->getId() == element->getId()) && (e->getType() == element->getType()); });
      if (current != m_content.elements.end())
         element->copyInternalFields(**current);
      else if (auto *object = dynamic_cast<const NetworkMapObject *>(element.get()))
         forgetDeletedObject(object->getObjectId());
   }
   for (const std::unique_ptr<NetworkMapElement> &element : m_content.elements)
   {
      auto *object = dynamic_cast<const NetworkMapObject *>(element.get());
      if (object == nullptr)
         continue;
      bool stays = std::any_of(newElements.begin(), newElements.end(),
                               [object](const std::unique_ptr<NetworkMapElement> &e) { return e->getId() == object->getId(); });
      if (!stays)
         insertDeletedObject({object->getObjectId(), object->getPosX(), object->getPosY()});
   }
}

void NetworkMap::replaceContent(std::vector<std::unique_ptr<NetworkMapElement>> elements, std::vector<NetworkMapLink> links)
{
   reconcileElementChanges(elements);
   m_referencedObjects.clear();
   m_referencedDcis.clear();
   m_content.elements.clear();
   m_content.links.clear();
   for (std::unique_ptr<NetworkMapElement> &element : elements)
      addElement(std::move(element));
   for (NetworkMapLink &link : links)
      addLink(std::move(link));
}

void NetworkMap::replaceSeedObjects(const uint32_t *ids, size_t count)
{
   m_seedObjects.clear();
   for (size_t i = 0; i < count; i++)
   {
      if (!m_seedObjects.contains(ids[i]))
         m_seedObjects.add(ids[i]);
   }
}
