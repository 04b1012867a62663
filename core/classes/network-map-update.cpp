// The map update: the graph collected from every seed (a container's
// nodes standing in for it) with the builder of the map type, a hybrid
// map's separate parts joined by OSPF and then IP links, the content
// brought into line with a graph that came whole, and the links restyled
// after every update, failed or not.
#include "ovcore-classes-networkmap.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-map-objects.h"

#include <ovlog.h>
#include <ovsrvflags.h>

namespace
{
constexpr wchar_t MAP_UPDATE_TAG[] = L"netmap";

// Classes whose child nodes are used as seeds in their place. A seed that is neither a node nor
// one of these adds nothing to the graph.
bool IsContainerMapSeed(int objectClass)
{
   switch (objectClass)
   {
      case OBJECT_CONTAINER:
      case OBJECT_CLUSTER:
      case OBJECT_COLLECTOR:
      case OBJECT_RACK:
      case OBJECT_CHASSIS:
      case OBJECT_FACILITY:
      case OBJECT_POWERDOMAIN:
      case OBJECT_COOLINGZONE:
      case OBJECT_ROOM:
         return true;
      default:
         return false;
   }
}
} // namespace

void NetworkMap::updateContent()
{
   ovlog_debug_tag(MAP_UPDATE_TAG, 6, L"NetworkMap::updateContent(%ls [%u]): map type %d", name, id, m_mapType);
   // A custom map has no graph to follow, so its objects stay and only its links are refreshed.
   if (m_mapType != MAP_TYPE_CUSTOM)
   {
      sendPollerMsg(L"Collecting objects...\r\n");
      NetworkMapObjectList graph;
      bool success = buildTopologyGraph(&graph, m_mapType);
      if (m_mapType == MAP_TYPE_HYBRID_TOPOLOGY)
      {
         std::vector<IntegerArray<uint32_t>> sets = graph.getUnconnectedSets();
         if (!sets.empty())
         {
            success = connectTopologySubgraphs(&graph, MAP_TYPE_OSPF_TOPOLOGY, sets);
            if (success)
            {
               // The sets are taken again after the OSPF links went in, so that IP links are
               // sought only for parts still separate. With none left the IP graph is not built at
               // all.
               sets = graph.getUnconnectedSets();
               success = sets.empty() || connectTopologySubgraphs(&graph, MAP_TYPE_IP_TOPOLOGY, sets);
            }
         }
      }
      if (!success)
      {
         bool announce;
         {
            LockGuard guard(m_mutex);
            // Only the change from working to failed is announced: three failed updates in a row
            // call setModified once. The content stays as it was, since a partial graph would make
            // the comparison remove objects that still exist.
            announce = !m_updateFailed;
            m_updateFailed = true;
         }
         if (announce)
            setModified(0);
      }
      else if (!IsServerFlagSet(AF_SHUTDOWN))
      {
         sendPollerMsg(L"Updating objects...\r\n");
         {
            LockGuard guard(m_mutex);
            m_updateFailed = false;
         }
         updateObjects(graph);
      }
   }
   sendPollerMsg(L"Updating link texts and styling...\r\n");
   updateLinks();
   ovlog_debug_tag(MAP_UPDATE_TAG, 6, L"NetworkMap::updateContent(%ls [%u]): completed", name, id);
   sendPollerMsg(L"Map update completed\r\n");
}

// Adds to the graph what each seed yields and stops at the first one that fails. A seed that no
// longer exists is reported and passed over without failing the build, and having no seeds counts
// as success.
bool NetworkMap::buildTopologyGraph(NetworkMapObjectList *graph, int mapType)
{
   sendPollerMsg(L"Collecting objects...\r\n");
   bool success = true;
   IntegerArray<uint32_t> seeds = getSeedObjects();
   for (int i = 0; (i < seeds.size()) && success; i++)
   {
      std::shared_ptr<NetObj> seed = FindObjectById(seeds.get(i));
      if (seed == nullptr)
      {
         ovlog_debug_tag(MAP_UPDATE_TAG, 3, L"NetworkMap::buildTopology(%ls [%u]): seed object [%u] cannot be found", name, id, seeds.get(i));
         sendPollerMsg(L"\x7Fw   Cannot find seed object with ID %u\r\n", seeds.get(i));
         continue;
      }
      if (seed->getObjectClass() == OBJECT_NODE)
      {
         success = buildTopologyGraphFromSeed(seed, graph, mapType);
         continue;
      }
      if (!IsContainerMapSeed(seed->getObjectClass()))
         continue;
      ovlog_debug_tag(MAP_UPDATE_TAG, 6, L"NetworkMap::buildTopology(%ls [%u]): seed object %ls [%u] is a container, using child nodes as seeds",
                      name, id, seed->getName(), seed->getId());
      sendPollerMsg(L"   Seed object \"%ls\" is a container, using child nodes as seeds\r\n", seed->getName());
      // The returned array belongs to the caller, and the unique_ptr frees it.
      std::unique_ptr<SharedObjectArray<NetObj>> children(seed->getAllChildren(false));
      for (int j = 0; (j < children->size()) && success; j++)
      {
         std::shared_ptr<NetObj> child = children->getShared(j);
         if (child->getObjectClass() == OBJECT_NODE)
            success = buildTopologyGraphFromSeed(child, graph, mapType);
      }
   }
   return success;
}

// Builds a second graph from the same seeds and takes from it only links that join two of the
// sets; its other links and objects are dropped. False means that this second graph could not be
// built.
bool NetworkMap::connectTopologySubgraphs(NetworkMapObjectList *graph, int mapType, const std::vector<IntegerArray<uint32_t>> &sets)
{
   NetworkMapObjectList second;
   if (!buildTopologyGraph(&second, mapType))
      return false;
   for (const ObjLink &link : second.getLinks())
   {
      int first = -1;
      for (int i = 0; i < static_cast<int>(sets.size()); i++)
      {
         // With sets {1,2} and {3}, link 2-3 touches the first set and then the second, so it is
         // added. Link 1-2 touches one set only and is left out, as is 2-9 when 9 is in no set.
         bool holds = sets[i].contains(link.object1) || sets[i].contains(link.object2);
         if (!holds)
            continue;
         if (first < 0)
         {
            first = i;
            continue;
         }
         graph->linkObjects(link.object1, link.interface1, link.connectorName1.cstr(), link.object2, link.interface2,
                            link.connectorName2.cstr(), link.name.cstr(), link.type);
         // Without this a link could be added again for a further set.
         break;
      }
   }
   return true;
}
