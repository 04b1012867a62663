// The network map's update poll and the topology of one node seed by the
// map's type: they lie with the nodes, whose topology builders and poll
// frame they use.
#include "ovcore-classes-networkmap.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-ospf.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-topology-ip.h"
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-ospf.h"

#include <ovlog.h>
#include <ovtime.h>

void NetworkMap::mapUpdatePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   poller->setStatus(L"updating map");
   pollerLock();
   int64_t startTime = GetCurrentTimeMs();
   setPollRequestor(session, requestId);
   updateContent();
   calculateCompoundStatus(false);
   setPollRequestor(nullptr, 0);
   mapUpdatePollState().complete(GetCurrentTimeMs() - startTime);
   pollerUnlock();
}

bool NetworkMap::buildTopologyGraphFromSeed(const std::shared_ptr<NetObj> &seed, NetworkMapObjectList *graph, int mapType)
{
   ovlog_debug_tag(L"netmap", 6, L"NetworkMap::buildTopologyFromSeed(%ls [%u]): reading topology information from node %ls [%u]", name, id,
                   seed->getName(), seed->getId());
   uint32_t flags;
   int radius;
   bool filtered;
   {
      LockGuard guard(m_mutex);
      flags = NetObj::m_flags;
      radius = m_discoveryRadius;
      filtered = (flags & MAP_FILTER_OBJECTS) && (m_filter != nullptr);
   }
   NetworkMap *filterMap = filtered ? this : nullptr;
   auto node = std::static_pointer_cast<Node>(seed);
   std::shared_ptr<NetworkMapObjectList> topology;
   switch (mapType)
   {
      case MAP_TYPE_LAYER2_TOPOLOGY:
      case MAP_TYPE_HYBRID_TOPOLOGY:
         topology = node->buildL2Topology(radius, (flags & MAP_SHOW_END_NODES) != 0, (flags & MAP_USE_L1_TOPOLOGY) != 0,
                                          (flags & MAP_SHOW_WIFI_CLIENTS) != 0, filterMap);
         break;
      case MAP_TYPE_IP_TOPOLOGY:
         topology = BuildIPTopology(node, filterMap, radius, (flags & MAP_SHOW_END_NODES) != 0);
         break;
      case MAP_INTERNAL_COMMUNICATION_TOPOLOGY:
         topology = node->buildInternalCommunicationTopology();
         break;
      case MAP_TYPE_OSPF_TOPOLOGY:
         topology = BuildOSPFTopology(node, filterMap, radius);
         break;
      default:
         break;
   }
   if (topology == nullptr)
   {
      ovlog_debug_tag(L"netmap", 3,
                      L"NetworkMap::buildTopologyFromSeed(%ls [%u]): cannot get topology information for node %ls [%d], map won't be updated",
                      name, id, seed->getName(), seed->getId());
      return false;
   }
   graph->merge(*topology);
   return true;
}
