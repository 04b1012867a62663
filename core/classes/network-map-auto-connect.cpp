// Links drawn on a map from the layer-2 connections among the nodes a
// client picks: a link the map already shows between the same ends takes
// the topology's interfaces, any other joins the two nodes' elements.
#include "ovcore-classes-networkmap.h"
#include "ovcore-topology-map-objects.h"

#include <ovlog.h>

namespace
{
constexpr wchar_t MAP_DEBUG_TAG[] = L"netmap";

bool Joins(const NetworkMapLink &link, uint32_t element1, uint32_t iface1, uint32_t element2, uint32_t iface2)
{
   return (link.element1 == element1) && (link.interface1 == iface1) && (link.element2 == element2) && (link.interface2 == iface2);
}
} // namespace

bool NetworkMap::mergeLink(ObjLink &topologyLink)
{
   uint32_t element1 = m_content.elementIdFromObjectId(topologyLink.object1);
   uint32_t element2 = m_content.elementIdFromObjectId(topologyLink.object2);
   if ((element1 == 0) || (element2 == 0))
   {
      ovlog_debug_tag(MAP_DEBUG_TAG, 3,
                      L"NetworkMap(%ls [%u])/updateLinks: cannot add link because elements are missing for object pair (%u,%u)", getName(),
                      getId(), topologyLink.object1, topologyLink.object2);
      return false;
   }
   for (NetworkMapLink &link : m_content.links)
   {
      if (link.type != topologyLink.type)
         continue;
      bool same = Joins(link, element1, topologyLink.interface1, element2, topologyLink.interface2);
      bool reversed = !same && Joins(link, element2, topologyLink.interface2, element1, topologyLink.interface1);
      if (!same && !reversed)
         continue;
      if (reversed)
         topologyLink.swap();
      // Link texts stay as the operator left them until the map update owns them.
      countLink(link, false);
      bool changed = link.update(topologyLink, false);
      countLink(link, true);
      return changed;
   }
   NetworkMapLink added(m_nextLinkId, element1, topologyLink.interface1, element2, topologyLink.interface2, topologyLink.type);
   added.flags = MAP_LINK_AUTO_GENERATED;
   added.colorSource = MAP_LINK_COLOR_SOURCE_AUTO;
   addLink(std::move(added));
   ovlog_debug_tag(MAP_DEBUG_TAG, 5, L"NetworkMap(%ls [%u])/updateLinks: link %u (%u) - %u (%u) added", getName(), getId(), element1,
                   topologyLink.object1, element2, topologyLink.object2);
   return true;
}

void NetworkMap::autoConnectNodes(const ObjectArray<ObjLink> &connections)
{
   bool changed = false;
   {
      LockGuard guard(m_mutex);
      for (int i = 0; i < connections.size(); i++)
      {
         // Merging may turn the link round to the map's orientation.
         ObjLink link = *connections.get(i);
         changed = mergeLink(link) || changed;
      }
   }
   if (changed)
      setModified(CHANGE_MAP_CONTENT);
   ovlog_debug_tag(MAP_DEBUG_TAG, 5, L"NetworkMap(%ls): auto connect completed", getName());
}
