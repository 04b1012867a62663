// Links drawn on a map from the layer-2 connections among the nodes a
// client picks, merged as the map update merges the topology's links:
// a link the map already shows between the same ends takes the topology's
// interfaces, any other joins the two nodes' elements.
#include "network-map-work.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-topology-map-objects.h"

#include <ovlog.h>

void NetworkMap::autoConnectNodes(const ObjectArray<ObjLink> &connections)
{
   std::vector<ObjLink> links;
   for (int i = 0; i < connections.size(); i++)
      links.push_back(*connections.get(i));
   bool changed;
   {
      LockGuard guard(m_mutex);
      MapContentWork work;
      work.content = &m_content;
      work.nextLinkId = m_nextLinkId;
      work.nextElementId = m_nextElementId;
      work.updateNames = (NetObj::m_flags & MAP_DONT_UPDATE_LINK_TEXT) == 0;
      changed = mergeLinks(&work, links);
      if (changed)
         installWork(&work);
   }
   if (changed)
      setModified(CHANGE_MAP_CONTENT);
   ovlog_debug_tag(L"netmap", 5, L"NetworkMap(%ls): auto connect completed", getName());
}
