// The topology poll of a node: VLANs, the switch forwarding database, the
// link-layer neighbours and the peers on the interfaces, wireless
// stations, OSPF, the layer-3 path from the server, then the modules'
// hooks and the hook script. Each step replaces what it read as a whole;
// a server shutdown ends the poll at the next step.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-connection-history.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-ospf.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology-neighbors.h"
#include "ovcore-topology-ospf.h"
#include "ovcore-topology-paths.h"
#include "node-topology-internal.h"

#include <ovlog.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovsnmp-transport.h>
#include <ovsrv-vlan.h>
#include <ovsrvflags.h>

#include <algorithm>

#define DEBUG_TAG L"poll.topology"

// Layer-2 and layer-3 surroundings, as the topology and routing table
// polls keep them (node-topology-*.cpp, node-routing-poll.cpp). Each
// shared list is replaced whole, so a holder keeps a consistent copy.
// Locks nest: poller mutex, topology mutex, child list, interface.
// The polls: each completes its poll state, also when it does not run.
void Node::topologyPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   int64_t startTime;
   if (!BeginObjectPoll(*this, *this, topologyPollState(), poller, session, requestId, &startTime))
      return;
   if (getStatus() == STATUS_UNMANAGED)
   {
      sendPollerMsg(L"\x7Fw"
                    L"Node %ls is unmanaged, topology poll aborted\r\n",
                    name);
      ovlog_debug_tag(DEBUG_TAG, 5, L"Node %ls [%u] is unmanaged, topology poll aborted", name, id);
      EndObjectPoll(*this, *this, topologyPollState(), startTime);
      return;
   }
   sendPollerMsg(L"Starting topology poll of node %ls\r\n", name);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Started topology poll of node %ls [%d]", name, id);

   void (*const steps[])(Node &, PollerInfo *) = {&NodeTopologySteps::readVlans,
                                                  &NodeTopologySteps::readForwardingDatabase,
                                                  &NodeTopologySteps::updateLinkLayerNeighbors,
                                                  &NodeTopologySteps::readWirelessStations,
                                                  &NodeTopologySteps::updateOspfInformation,
                                                  &NodeTopologySteps::updateNetworkPath};
   // A server shutdown ends the poll at the next step.
   auto stopped = [&]()
   {
      if (!IsServerFlagSet(AF_SHUTDOWN))
         return false;
      EndObjectPoll(*this, *this, topologyPollState(), startTime);
      return true;
   };
   for (auto step : steps)
   {
      if (stopped())
         return;
      step(*this, poller);
   }
   if (stopped())
      return;
   poller->setStatus(L"calling modules");
   NodeTopologySteps::callTopologyPollHooks(*this, session, requestId, poller);
   if (stopped())
      return;
   poller->setStatus(L"hook");
   executeHookScript(L"TopologyPoll");
   sendPollerMsg(L"Finished topology poll of node %ls\r\n", name);
   EndObjectPoll(*this, *this, topologyPollState(), startTime);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Finished topology poll of node %ls [%d]", name, id);
}

void NodeTopologySteps::readVlans(Node &node, PollerInfo *poller)
{
   if (!(node.getCapabilities() & NC_IS_SNMP))
      return;
   poller->setStatus(L"reading VLANs");
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport(0, SNMP_VERSION_DEFAULT, nullptr, nullptr, true);
   if (transport == nullptr)
      return;
   NetworkDeviceDriver *driver = node.getDriver();
   std::shared_ptr<VlanList> vlans;
   if (driver != nullptr)
   {
      NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport.get());
      vlans.reset(driver->getVlans(&context, &node, node.getDriverData().get()));
   }
   transport.reset();
   {
      LockGuard guard(node.m_topology.lock);
      if (vlans != nullptr)
      {
         resolveVlanPorts(node, vlans.get());
         node.sendPollerMsg(L"\x7Fi"
                            L"VLAN list successfully retrieved from node\r\n");
         ovlog_debug_tag(DEBUG_TAG, 5, L"VLAN list retrieved from node %ls [%d]", node.name, node.id);
      }
      else
      {
         node.sendPollerMsg(L"\x7Fw"
                            L"Cannot get VLAN list\r\n");
         ovlog_debug_tag(DEBUG_TAG, 5, L"Cannot retrieve VLAN list from node %ls [%d]", node.name, node.id);
      }
      node.m_topology.vlans = vlans;
   }
   if (node.updateCapabilities(NC_HAS_VLANS, vlans != nullptr))
      node.setModified(CHANGE_NODE_PROPERTIES);
}

void NodeTopologySteps::readForwardingDatabase(Node &node, PollerInfo *poller)
{
   if (!(node.getCapabilities() & NC_IS_BRIDGE))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Node %ls [%u] is not a bridge - skipping FDB retrieval", node.name, node.id);
      return;
   }
   poller->setStatus(L"reading FDB");
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport();
   if (transport == nullptr)
      return;
   NetworkDeviceDriver *driver = node.getDriver();
   std::shared_ptr<ForwardingDatabase> database;
   if (driver != nullptr)
   {
      std::shared_ptr<DriverData> driverData = node.getDriverData();
      NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport.get());
      std::unique_ptr<StructArray<ForwardingDatabaseEntry>> entries(driver->getForwardingDatabase(&context, &node, driverData.get()));
      if (entries != nullptr)
      {
         std::unique_ptr<StructArray<BridgePort>> ports;
         if (!driver->isFdbUsingIfIndex(&node, driverData.get()))
            ports.reset(driver->getBridgePorts(&context, &node, driverData.get()));
         database = std::make_shared<ForwardingDatabase>(node.id, *entries, ports.get());
      }
   }
   std::shared_ptr<ForwardingDatabase> previous;
   {
      LockGuard guard(node.m_topology.lock);
      previous = node.m_topology.forwardingDatabase;
      node.m_topology.forwardingDatabase = database;
   }
   UpdateConnectionHistory(node.id, database, previous);
   if (database != nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Switch forwarding database retrieved for node %ls [%u]", node.name, node.id);
      node.sendPollerMsg(L"\x7Fi"
                         L"Switch forwarding database retrieved\r\n");
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Failed to get switch forwarding database from node %ls [%u]", node.name, node.id);
      node.sendPollerMsg(L"\x7Fw"
                         L"Failed to get switch forwarding database\r\n");
   }
}

// The IP address of the node that has the station's MAC: its interface
// with that MAC when it has an address, else the node's primary address.
static InetAddress StationAddressFromNode(const Node &node, const MacAddress &mac)
{
   std::shared_ptr<Interface> iface = node.findInterfaceByMAC(mac);
   if (iface != nullptr)
   {
      InetAddress address = iface->getFirstIpAddress();
      if (address.isValid())
         return address;
   }
   return node.getPrimaryIpAddress();
}

void NodeTopologySteps::fillWirelessStation(Node &node, WirelessStationInfo *station, WirelessDomain *domain)
{
   if (node.getCapabilities() & NC_IS_WIFI_CONTROLLER)
   {
      std::shared_ptr<AccessPoint> accessPoint = (domain != nullptr) ? domain->findAccessPointForStation(*station) : nullptr;
      station->apObjectId = (accessPoint != nullptr) ? accessPoint->getId() : 0;
      station->rfName[0] = 0;
      if (accessPoint != nullptr)
         accessPoint->getRadioName(station->rfIndex, station->rfName, 64);
   }
   else
   {
      station->apObjectId = node.id;
      node.getRadioName(station->rfIndex, station->rfName, 64);
   }
   MacAddress mac(station->macAddr, 6);
   std::shared_ptr<Node> owner = FindNodeByMAC(mac);
   station->nodeId = (owner != nullptr) ? owner->getId() : 0;
   if ((owner != nullptr) && (station->ipAddr.getFamily() == 0))
      station->ipAddr = StationAddressFromNode(*owner, mac);
}

void NodeTopologySteps::readWirelessStations(Node &node, PollerInfo *poller)
{
   if (!(node.getCapabilities() & (NC_IS_WIFI_CONTROLLER | NC_IS_WIFI_AP)))
      return;
   poller->setStatus(L"reading wireless stations");
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport();
   if (transport == nullptr)
      return;
   NetworkDeviceDriver *driver = node.getDriver();
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations;
   if (driver != nullptr)
   {
      NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport.get());
      stations.reset(driver->getWirelessStations(&context, &node, node.getDriverData().get()));
   }
   transport.reset();
   if (stations != nullptr)
   {
      node.sendPollerMsg(L"   %d wireless stations found\r\n", stations->size());
      ovlog_debug_tag(DEBUG_TAG, 6, L"%d wireless stations found on controller node %ls [%u]", stations->size(), node.name, node.id);
      std::shared_ptr<WirelessDomain> domain = node.getWirelessDomain();
      for (WirelessStationInfo *station : *stations)
         fillWirelessStation(node, station, domain.get());
   }
   LockGuard guard(node.m_mutex);
   node.m_inventory.wirelessStations = std::move(stations);
}

static bool AreasDiffer(const std::vector<OSPFArea> &a, const std::vector<OSPFArea> &b)
{
   return !std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const OSPFArea &x, const OSPFArea &y) { return x.areaId == y.areaId; });
}

static bool NeighborsDiffer(const std::vector<OSPFNeighbor> &a, const std::vector<OSPFNeighbor> &b)
{
   return !std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const OSPFNeighbor &x, const OSPFNeighbor &y)
                      {
                         return (x.routerId == y.routerId) && (x.ifIndex == y.ifIndex) && (x.nodeId == y.nodeId) &&
                                (x.areaId == y.areaId) && (x.isVirtual == y.isVirtual) && (x.state == y.state) &&
                                x.ipAddress.equals(y.ipAddress);
                      });
}

void NodeTopologySteps::updateOspfInformation(Node &node, PollerInfo *)
{
   if (!(node.getCapabilities() & NC_IS_OSPF))
      return;
   std::vector<OSPFArea> areas;
   std::vector<OSPFInterface> interfaces;
   std::vector<OSPFNeighbor> neighbors;
   bool collected = CollectOSPFInformation(&node, &areas, &interfaces, &neighbors);
   if (collected)
   {
      std::sort(neighbors.begin(), neighbors.end(),
                [](const OSPFNeighbor &a, const OSPFNeighbor &b)
                { return (a.routerId != b.routerId) ? (a.routerId < b.routerId) : (a.ifIndex < b.ifIndex); });
      std::sort(areas.begin(), areas.end(), [](const OSPFArea &a, const OSPFArea &b) { return a.areaId < b.areaId; });
      bool areasChanged, neighborsChanged;
      {
         LockGuard guard(node.m_mutex);
         areasChanged = AreasDiffer(node.m_ospf.areas, areas);
         neighborsChanged = NeighborsDiffer(node.m_ospf.neighbors, neighbors);
         node.m_ospf.areas = areas;
         node.m_ospf.neighbors = neighbors;
      }
      if (areasChanged)
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"OSPF area configuration changed for node %ls [%u]", node.name, node.id);
         node.setModified(CHANGE_OSPF_AREAS);
      }
      if (neighborsChanged)
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"OSPF neighbor configuration changed for node %ls [%u]", node.name, node.id);
         node.setModified(CHANGE_OSPF_NEIGHBORS);
      }
   }
   else
   {
      LockGuard guard(node.m_mutex);
      node.m_ospf.areas.clear();
      node.m_ospf.neighbors.clear();
   }
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      uint32_t ifIndex = iface->getIfIndex();
      auto match = std::find_if(interfaces.begin(), interfaces.end(), [ifIndex](const OSPFInterface &o) { return o.ifIndex == ifIndex; });
      if (match != interfaces.end())
         iface->setOSPFInformation(match->areaId, match->type, match->state);
      else
         iface->clearOSPFInformation();
   }
}

void NodeTopologySteps::updateNetworkPath(Node &node, PollerInfo *)
{
   if (!IsUsableUnicastAddress(node.getPrimaryIpAddress()))
      return;
   std::shared_ptr<NetObj> managementNode = FindObjectById(g_dwMgmtNode, OBJECT_NODE);
   if (managementNode == nullptr)
      return;
   std::shared_ptr<NetworkPath> path =
       TraceRoute(std::static_pointer_cast<Node>(managementNode), std::static_pointer_cast<Node>(node.self()));
   if (!path->isComplete())
      return;
   {
      LockGuard guard(node.m_mutex);
      node.m_pollState.lastKnownNetworkPath = path;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"TopologyPoll(%ls [%d]): network path updated", node.name, node.id);
}

void NodeTopologySteps::callTopologyPollHooks(Node &node, ClientSession *session, uint32_t requestId, PollerInfo *poller)
{
   ForEachModuleEntry(&OVMODULE::pfTopologyPollHook,
                      [&](const OVMODULE &module, auto hook)
                      {
                         ovlog_debug_tag(DEBUG_TAG, 5, L"TopologyPoll(%ls [%d]): calling hook in module %ls", node.name, node.id,
                                         module.name);
                         hook(&node, session, requestId, poller);
                         return false;
                      });
}
