// The objects and links of a map view: a link found again between the same ends, in either
// direction, is updated rather than added.
#include "ovcore-topology-map-objects.h"

#include <ovcp-fields.h>
#include <ovcp.h>

void NetworkMapObjectList::addObject(uint32_t id)
{
   if (!m_objects.contains(id))
      m_objects.add(id);
}

namespace
{
enum class LinkMatch
{
   NONE,
   SAME,
   REVERSE
};

LinkMatch MatchLinkEnds(const ObjLink &link, uint32_t object1, uint32_t iface1, uint32_t object2, uint32_t iface2)
{
   if ((link.object1 == object1) && (link.object2 == object2) && (link.iface1 == iface1) && (link.iface2 == iface2))
      return LinkMatch::SAME;
   if ((link.object1 == object2) && (link.object2 == object1) && (link.iface1 == iface2) && (link.iface2 == iface1))
      return LinkMatch::REVERSE;
   return LinkMatch::NONE;
}

bool UsesInterface(const ObjLink &link, uint32_t iface)
{
   return (iface != 0) && ((link.iface1 == iface) || (link.iface2 == iface));
}

void UpdateLink(ObjLink *link, LinkMatch match, const wchar_t *port1, const wchar_t *port2, const wchar_t *name)
{
   if (name != nullptr)
      link->name = String(name);
   String *near = (match == LinkMatch::REVERSE) ? &link->port2 : &link->port1;
   String *far = (match == LinkMatch::REVERSE) ? &link->port1 : &link->port2;
   if (port1 != nullptr)
      *near = String(port1).left(127);
   if (port2 != nullptr)
      *far = String(port2).left(127);
}
} // namespace

void NetworkMapObjectList::linkObjects(uint32_t object1, uint32_t iface1, const wchar_t *port1, uint32_t object2, uint32_t iface2,
                                       const wchar_t *port2, const wchar_t *name, int type)
{
   if (!isObjectExist(object1) || !isObjectExist(object2))
      return;
   bool interfaceLinked = false;
   for (ObjLink &link : m_links)
   {
      LinkMatch match = MatchLinkEnds(link, object1, iface1, object2, iface2);
      if (match != LinkMatch::NONE)
      {
         if (!m_allowDuplicateLinks || (link.type == type))
         {
            UpdateLink(&link, match, port1, port2, name);
            return;
         }
         continue;
      }
      if ((type == LINK_TYPE_NORMAL) && !m_allowDuplicateLinks && (link.type == LINK_TYPE_NORMAL) &&
          (UsesInterface(link, iface1) || UsesInterface(link, iface2)))
         interfaceLinked = true;
   }
   if (interfaceLinked)
      return;
   m_links.push_back(ObjLink{object1, object2, iface1, iface2, String(), String(), String(), type});
   UpdateLink(&m_links.back(), LinkMatch::SAME, port1, port2, name);
}

const ObjLink *NetworkMapObjectList::getLink(uint32_t object1, uint32_t object2, int type) const
{
   for (const ObjLink &link : m_links)
   {
      bool joins = ((link.object1 == object1) && (link.object2 == object2)) || ((link.object1 == object2) && (link.object2 == object1));
      if (joins && (link.type == type))
         return &link;
   }
   return nullptr;
}

void NetworkMapObjectList::createMessage(OVCPMessage *msg) const
{
   msg->setField(VID_NUM_OBJECTS, static_cast<uint32_t>(m_objects.size()));
   if (m_objects.size() > 0)
      msg->setFieldFromInt32Array(VID_OBJECT_LIST, m_objects.size(), m_objects.getBuffer());
   msg->setField(VID_NUM_LINKS, static_cast<uint32_t>(m_links.size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (const ObjLink &link : m_links)
   {
      msg->setField(fieldId, link.object1);
      msg->setField(fieldId + 1, link.object2);
      msg->setField(fieldId + 2, static_cast<int16_t>(link.type));
      msg->setField(fieldId + 3, link.port1.cstr());
      msg->setField(fieldId + 4, link.port2.cstr());
      msg->setField(fieldId + 5, link.name.cstr());
      msg->setField(fieldId + 6, static_cast<uint32_t>(0));
      msg->setField(fieldId + 7, link.iface1);
      msg->setField(fieldId + 8, link.iface2);
      fieldId += 10;
   }
}
