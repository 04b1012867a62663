#include "ovcore-topology-map-objects.h"

void NetworkMapObjectList::addObject(uint32_t id)
{
   if (!m_objects.contains(id))
      m_objects.add(id);
}

static bool Joins(const ObjLink &link, uint32_t object1, uint32_t object2)
{
   return ((link.object1 == object1) && (link.object2 == object2)) || ((link.object1 == object2) && (link.object2 == object1));
}

void NetworkMapObjectList::linkObjects(uint32_t object1, uint32_t iface1, const wchar_t *port1, uint32_t object2, uint32_t iface2,
                                       const wchar_t *port2, const wchar_t *name, int type)
{
   if (!m_allowDuplicateLinks)
   {
      for (const ObjLink &link : m_links)
      {
         if (Joins(link, object1, object2))
            return;
      }
   }
   m_links.push_back(ObjLink{object1, object2, iface1, iface2, String(port1), String(port2), String(name), type});
}

const ObjLink *NetworkMapObjectList::getLink(uint32_t object1, uint32_t object2, int type) const
{
   for (const ObjLink &link : m_links)
   {
      if (Joins(link, object1, object2) && (link.type == type))
         return &link;
   }
   return nullptr;
}
