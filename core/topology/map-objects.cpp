// The object graph of the topology builders: a link found again between the same ends, in
// either direction, is updated rather than added.
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-map-objects.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>

#include <algorithm>
#include <utility>

void ObjLink::update(const ObjLink &other)
{
   name = other.name;
   type = other.type;
   flags = other.flags;
   bool reversed = (object1 == other.object2) && (other.object1 == object2);
   interface1 = reversed ? other.interface2 : other.interface1;
   interface2 = reversed ? other.interface1 : other.interface2;
   connectorName1 = reversed ? other.connectorName2 : other.connectorName1;
   connectorName2 = reversed ? other.connectorName1 : other.connectorName2;
}

void ObjLink::swap()
{
   std::swap(object1, object2);
   std::swap(interface1, interface2);
   std::swap(connectorName1, connectorName2);
}

void NetworkMapObjectList::addObject(uint32_t id)
{
   const uint32_t *position = std::lower_bound(m_objects.begin(), m_objects.end(), id);
   if ((position == m_objects.end()) || (*position != id))
      m_objects.insert(static_cast<int>(position - m_objects.begin()), id);
}

bool NetworkMapObjectList::isObjectExist(uint32_t id) const
{
   return std::binary_search(m_objects.begin(), m_objects.end(), id);
}

void NetworkMapObjectList::removeObject(uint32_t id)
{
   m_objects.remove(m_objects.indexOf(id));
   m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                [id](const ObjLink &link) { return (link.object1 == id) || (link.object2 == id); }),
                 m_links.end());
}

void NetworkMapObjectList::filterObjects(bool (*filter)(uint32_t id, void *context), void *context)
{
   IntegerArray<uint32_t> kept(m_objects.size(), 64);
   for (uint32_t id : m_objects)
   {
      if (filter(id, context))
         kept.add(id);
   }
   m_objects = std::move(kept);
}

void NetworkMapObjectList::clear()
{
   m_links.clear();
   m_objects.clear();
}

namespace
{
enum class LinkMatch
{
   NONE,
   SAME,
   REVERSE
};

LinkMatch MatchLinkEnds(const ObjLink &link, uint32_t object1, uint32_t interface1, uint32_t object2, uint32_t interface2)
{
   if ((link.object1 == object1) && (link.object2 == object2) && (link.interface1 == interface1) && (link.interface2 == interface2))
      return LinkMatch::SAME;
   if ((link.object1 == object2) && (link.object2 == object1) && (link.interface1 == interface2) && (link.interface2 == interface1))
      return LinkMatch::REVERSE;
   return LinkMatch::NONE;
}

bool UsesInterface(const ObjLink &link, uint32_t interfaceId)
{
   return (interfaceId != 0) && ((link.interface1 == interfaceId) || (link.interface2 == interfaceId));
}

bool JoinsSameObjects(const ObjLink &link, const ObjLink &other)
{
   return ((link.object1 == other.object1) && (link.object2 == other.object2)) ||
          ((link.object1 == other.object2) && (link.object2 == other.object1));
}

void UpdateLink(ObjLink *link, LinkMatch match, const wchar_t *connectorName1, const wchar_t *connectorName2, const wchar_t *name)
{
   if (name != nullptr)
      link->name = String(name);
   String *near = (match == LinkMatch::REVERSE) ? &link->connectorName2 : &link->connectorName1;
   String *far = (match == LinkMatch::REVERSE) ? &link->connectorName1 : &link->connectorName2;
   if (connectorName1 != nullptr)
      *near = String(connectorName1).left(MAX_CONNECTOR_NAME_LENGTH);
   if (connectorName2 != nullptr)
      *far = String(connectorName2).left(MAX_CONNECTOR_NAME_LENGTH);
}
} // namespace

void NetworkMapObjectList::linkObjects(uint32_t object1, uint32_t interface1, const wchar_t *connectorName1, uint32_t object2,
                                       uint32_t interface2, const wchar_t *connectorName2, const wchar_t *name, int type)
{
   if (!isObjectExist(object1) || !isObjectExist(object2))
      return;
   bool interfaceLinked = false;
   for (ObjLink &link : m_links)
   {
      LinkMatch match = MatchLinkEnds(link, object1, interface1, object2, interface2);
      if (match != LinkMatch::NONE)
      {
         if (!m_allowDuplicateLinks || (link.type == type))
         {
            UpdateLink(&link, match, connectorName1, connectorName2, name);
            return;
         }
         continue;
      }
      if ((type == LINK_TYPE_NORMAL) && !m_allowDuplicateLinks && (link.type == LINK_TYPE_NORMAL) &&
          (UsesInterface(link, interface1) || UsesInterface(link, interface2)))
         interfaceLinked = true;
   }
   if (interfaceLinked)
      return;
   ObjLink link;
   link.object1 = object1;
   link.object2 = object2;
   link.interface1 = interface1;
   link.interface2 = interface2;
   link.type = type;
   m_links.push_back(std::move(link));
   UpdateLink(&m_links.back(), LinkMatch::SAME, connectorName1, connectorName2, name);
}

const ObjLink *NetworkMapObjectList::getLink(const ObjLink &probe) const
{
   for (const ObjLink &link : m_links)
   {
      if ((link.type == probe.type) && (MatchLinkEnds(link, probe.object1, probe.interface1, probe.object2, probe.interface2) != LinkMatch::NONE))
         return &link;
   }
   return nullptr;
}

const ObjLink *NetworkMapObjectList::getLink(uint32_t object1, uint32_t object2, int type) const
{
   ObjLink ends;
   ends.object1 = object1;
   ends.object2 = object2;
   for (const ObjLink &link : m_links)
   {
      if (JoinsSameObjects(link, ends) && (link.type == type))
         return &link;
   }
   return nullptr;
}

void NetworkMapObjectList::merge(const NetworkMapObjectList &other)
{
   if (other.m_allowDuplicateLinks)
      m_allowDuplicateLinks = true;
   // A map update merges its first seed's graph into an empty one: nothing
   // to match it against.
   if ((m_objects.size() == 0) && m_links.empty())
   {
      m_objects.addAll(other.m_objects);
      m_links = other.m_links;
      return;
   }
   for (uint32_t id : other.m_objects)
      addObject(id);
   for (const ObjLink &otherLink : other.m_links)
   {
      auto found = std::find_if(m_links.begin(), m_links.end(), [&otherLink](const ObjLink &link) {
         return (link.type == otherLink.type) && JoinsSameObjects(link, otherLink) && (link.interface1 == 0) && (link.interface2 == 0);
      });
      if ((found != m_links.end()) && !m_allowDuplicateLinks)
         found->update(otherLink);
      else
         m_links.push_back(otherLink);
   }
}

namespace
{
bool SetContains(const IntegerArray<uint32_t> &set, uint32_t object1, uint32_t object2)
{
   return set.contains(object1) || set.contains(object2);
}

bool InAnySet(const std::vector<IntegerArray<uint32_t>> &sets, uint32_t id)
{
   return std::any_of(sets.begin(), sets.end(), [id](const IntegerArray<uint32_t> &set) { return set.contains(id); });
}

// The link joins the first set naming either end to the next one naming either end.
void AddLinkToSets(std::vector<IntegerArray<uint32_t>> *sets, const ObjLink &link)
{
   auto first = std::find_if(sets->begin(), sets->end(),
                             [&link](const IntegerArray<uint32_t> &set) { return SetContains(set, link.object1, link.object2); });
   if (first == sets->end())
   {
      IntegerArray<uint32_t> set(2, 16);
      set.add(link.object1);
      set.add(link.object2);
      sets->push_back(std::move(set));
      return;
   }
   auto second = std::find_if(first + 1, sets->end(),
                              [&link](const IntegerArray<uint32_t> &set) { return SetContains(set, link.object1, link.object2); });
   first->add(link.object1);
   first->add(link.object2);
   if (second != sets->end())
   {
      first->addAll(*second);
      sets->erase(second);
   }
}
} // namespace

std::vector<IntegerArray<uint32_t>> NetworkMapObjectList::getUnconnectedSets() const
{
   std::vector<IntegerArray<uint32_t>> sets;
   for (const ObjLink &link : m_links)
      AddLinkToSets(&sets, link);
   for (uint32_t id : m_objects)
   {
      if (InAnySet(sets, id))
         continue;
      IntegerArray<uint32_t> set(1, 16);
      set.add(id);
      sets.push_back(std::move(set));
   }
   return sets;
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
      msg->setField(fieldId + 3, link.connectorName1.cstr());
      msg->setField(fieldId + 4, link.connectorName2.cstr());
      msg->setField(fieldId + 5, link.name.cstr());
      msg->setField(fieldId + 6, link.flags);
      msg->setField(fieldId + 7, link.interface1);
      msg->setField(fieldId + 8, link.interface2);
      fieldId += 10;
   }
}

namespace
{
constexpr wchar_t GRAPH_DEBUG_TAG[] = L"netmap";

const wchar_t *InterfaceName(uint32_t id)
{
   return (id == 0) ? L"none" : GetObjectName(id, L"?");
}
} // namespace

void NetworkMapObjectList::dumpToLog() const
{
   for (uint32_t id : m_objects)
      ovlog_debug_tag(GRAPH_DEBUG_TAG, 7, L"   %ls [%u]", GetObjectName(id, L"?"), id);
   for (const ObjLink &link : m_links)
   {
      ovlog_debug_tag(GRAPH_DEBUG_TAG, 7, L"   %ls [%u] --- %ls [%u] ====== %ls [%u] --- %ls [%u]", GetObjectName(link.object1, L"?"),
                      link.object1, InterfaceName(link.interface1), link.interface1, InterfaceName(link.interface2), link.interface2,
                      GetObjectName(link.object2, L"?"), link.object2);
   }
}
