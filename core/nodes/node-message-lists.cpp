// Lists a client asks of a node: its Windows performance objects, read
// from the agent again when the kept list is old, its OSPF data and its
// SM-CLP metric names.
#include "ovcore-kernel-configvars.h"
#include "ovcore-dc-services-winperf.h"
#include "ovcore-nodes-node.h"
#include "node-client-view-internal.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovstrset.h>

// Four hours between reads from the agent, also after a read that failed.
static constexpr time_t WINPERF_OBJECTS_MAX_AGE = 14400;

void NodeClientView::refreshWinPerfObjectsLocked(Node &node)
{
   if (!ConfigReadBoolean(L"Objects.Nodes.ReadWinPerfCountersOnDemand", true))
      return;
   if ((node.m_inventory.winPerfObjects != nullptr) && (time(nullptr) - node.m_inventory.winPerfObjectsTime <= WINPERF_OBJECTS_MAX_AGE))
      return;
   node.m_mutex.unlock();
   std::shared_ptr<AgentConnectionEx> connection = node.getAgentConnection();
   std::shared_ptr<ObjectArray<WinPerfObject>> objects;
   if (connection != nullptr)
      objects.reset(WinPerfObject::getWinPerfObjectsFromNode(&node, connection.get()));
   node.m_mutex.lock();
   if (objects != nullptr)
      node.m_inventory.winPerfObjects = objects;
   node.m_inventory.winPerfObjectsTime = time(nullptr);
}

// The Windows performance objects, read from the agent first when the
// node has none or its list is over four hours old (unless
// "Objects.Nodes.ReadWinPerfCountersOnDemand" is off).
void Node::writeWinPerfObjectsToMessage(OVCPMessage *msg)
{
   LockGuard guard(m_mutex);
   NodeClientView::refreshWinPerfObjectsLocked(*this);
   if (m_inventory.winPerfObjects == nullptr)
   {
      ovlog_debug_tag(L"dc.agent", 6, L"Node[%ls]::writeWinPerfObjectsToMessage(): m_inventory.winPerfObjects == nullptr", name);
      msg->setField(VID_NUM_WINPERF_OBJECTS, static_cast<uint32_t>(0));
      return;
   }
   ovlog_debug_tag(L"dc.agent", 6, L"Node[%ls]::writeWinPerfObjectsToMessage(): sending %d objects", name, m_inventory.winPerfObjects->size());
   msg->setField(VID_NUM_WINPERF_OBJECTS, static_cast<uint32_t>(m_inventory.winPerfObjects->size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (int i = 0; i < m_inventory.winPerfObjects->size(); i++)
      fieldId = m_inventory.winPerfObjects->get(i)->fillMessage(msg, fieldId);
}

void Node::writeOSPFDataToMessage(OVCPMessage *msg)
{
   LockGuard guard(m_mutex);
   msg->setField(VID_OSPF_ROUTER_ID, m_ospf.routerId);
   uint32_t fieldId = VID_LIST_BASE_2;
   for (const OSPFArea &area : m_ospf.areas)
   {
      msg->setField(fieldId, area.areaId);
      msg->setField(fieldId + 1, area.lsaCount);
      msg->setField(fieldId + 2, area.areaBorderRouterCount);
      msg->setField(fieldId + 3, area.asBorderRouterCount);
      fieldId += 10;
   }
   msg->setField(VID_OSPF_AREA_COUNT, static_cast<int32_t>(m_ospf.areas.size()));
   fieldId = VID_LIST_BASE_3;
   for (const OSPFNeighbor &neighbor : m_ospf.neighbors)
   {
      msg->setField(fieldId, neighbor.routerId);
      msg->setField(fieldId + 1, neighbor.nodeId);
      msg->setField(fieldId + 2, neighbor.ipAddress);
      msg->setField(fieldId + 3, neighbor.ifIndex);
      msg->setField(fieldId + 4, neighbor.ifObject);
      msg->setField(fieldId + 5, neighbor.areaId);
      msg->setField(fieldId + 6, static_cast<int16_t>(neighbor.isVirtual ? 1 : 0));
      msg->setField(fieldId + 7, static_cast<uint16_t>(neighbor.state));
      fieldId += 10;
   }
   msg->setField(VID_OSPF_NEIGHBOR_COUNT, static_cast<int32_t>(m_ospf.neighbors.size()));
}

void Node::getSmclpMetrics(StringSet *metrics) const
{
   LockGuard guard(m_mutex);
   for (int i = 0; i < m_remoteAccess.smclpMetrics.size(); i++)
      metrics->add(m_remoteAccess.smclpMetrics.get(i));
   ovlog_debug_tag(L"dc.smclp", 6, L"Node::getSmclpProperties(%ls): added %d metrics", name, m_remoteAccess.smclpMetrics.size());
}
