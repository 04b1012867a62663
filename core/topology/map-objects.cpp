#include "ovcore-topology-map-objects.h"

void NetworkMapObjectList::addObject(uint32_t id)
{
   if (!m_objects.contains(id))
      m_objects.add(id);
}

const ObjLink *NetworkMapObjectList::getLink(uint32_t object1, uint32_t object2) const
{
   for (const ObjLink &link : m_links)
   {
      if (((link.id1 == object1) && (link.id2 == object2)) || ((link.id1 == object2) && (link.id2 == object1)))
         return &link;
   }
   return nullptr;
}

void NetworkMapObjectList::linkObjects(uint32_t object1, uint32_t iface1, const wchar_t *port1, uint32_t object2, uint32_t iface2,
                                       const wchar_t *port2, const wchar_t *name, int type)
{
   addObject(object1);
   addObject(object2);
   if (!m_allowDuplicateLinks)
   {
      for (const ObjLink &link : m_links)
      {
         bool sameObjects = ((link.id1 == object1) && (link.id2 == object2)) || ((link.id1 == object2) && (link.id2 == object1));
         if (sameObjects && (link.type == type))
            return;
      }
   }
   m_links.push_back(ObjLink{object1, object2, iface1, iface2, type, String(port1), String(port2), String(name)});
}
