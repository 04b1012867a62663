// A node's link layer neighbours from every source it supports, in order of
// precedence: its device driver, its LLDP remote tables, CDP, NDP, spanning
// tree, its host connections and its known links.
#include "ovcore-comm-device-context.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-lldp.h"
#include "ovcore-nodes-neighbor-mibs.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-neighbors.h"

#include <ovlog.h>
#include <ovsnmp-transport.h>
#include <ovsrvndd.h>

#include <memory>

#define DEBUG_TAG L"topology.link"
#define DRIVER_DEBUG_TAG L"topology.driver"

// The driver's relations, already resolved to the node's peers; returns
// whether the driver asks that the standard MIBs be left alone.
static bool AddDriverNeighbors(Node *node, LinkLayerNeighbors *neighbors)
{
   if (!(node->getCapabilities() & NC_IS_SNMP))
      return false;
   std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
   if (transport == nullptr)
      return false;
   NetworkDeviceDriver *driver = node->getDriver();
   std::shared_ptr<DriverData> driverData = node->getDriverData();
   if (driver == nullptr)
      return false;
   ovlog_debug_tag(DRIVER_DEBUG_TAG, 5, L"Collecting topology information from driver %ls for node %ls [%u]", driver->getName(), node->getName(),
                   node->getId());
   NodeDeviceContext context(std::static_pointer_cast<Node>(FindObjectById(node->getId(), OBJECT_NODE)), transport.get());
   bool ignoreStandardMibs = false;
   std::unique_ptr<LinkLayerNeighbors> reported(driver->getLinkLayerNeighbors(&context, driverData.get(), &ignoreStandardMibs));
   if (reported == nullptr)
   {
      ovlog_debug_tag(DRIVER_DEBUG_TAG, 5, L"Driver for node %ls [%u] cannot provide link layer topology information", node->getName(),
                      node->getId());
      return ignoreStandardMibs;
   }
   ovlog_debug_tag(DRIVER_DEBUG_TAG, 5, L"%d link layer neighbors reported by driver for node %ls [%u]", reported->size(), node->getName(),
                   node->getId());
   for (int i = 0; i < reported->size(); i++)
   {
      LL_NEIGHBOR_INFO info = *reported->getConnection(i);
      info.cached = false;
      neighbors->addConnection(info);
   }
   return ignoreStandardMibs;
}

static bool IsSTPDiscoveryEnabled(Node *node)
{
   return node->getCustomAttributeAsBoolean(L"SysConfig:Topology.EnableSTPDiscovery", ConfigReadBoolean(L"Topology.EnableSTPDiscovery", true));
}

static void AddStandardMibNeighbors(Node *node, LinkLayerNeighbors *neighbors)
{
   // A node with agent LLDP answers from the agent's table, not read yet.
   if (!(node->getCapabilities() & NC_HAS_AGENT_LLDP))
      AddLLDPNeighbors(node, neighbors);
   AddCDPNeighbors(node, neighbors);
   AddNDPNeighbors(node, neighbors);
   if ((node->getCapabilities() & NC_IS_BRIDGE) && IsSTPDiscoveryEnabled(node))
      AddSTPNeighbors(node, neighbors);
}

std::shared_ptr<LinkLayerNeighbors> BuildLinkLayerNeighborList(Node *node)
{
   ovlog_debug_tag(DEBUG_TAG, 5, L"BuildLinkLayerNeighborList(%ls [%u]): building link level topology", node->getName(), node->getId());
   auto neighbors = std::make_shared<LinkLayerNeighbors>();
   if (AddDriverNeighbors(node, neighbors.get()))
      ovlog_debug_tag(DEBUG_TAG, 5, L"BuildLinkLayerNeighborList(%ls [%u]): standard MIB processing is disabled for this node", node->getName(),
                      node->getId());
   else
      AddStandardMibNeighbors(node, neighbors.get());
   if (node->getCapabilities() & NC_IS_BRIDGE)
      node->addHostConnections(neighbors.get());
   ovlog_debug_tag(DEBUG_TAG, 5, L"BuildLinkLayerNeighborList(%ls [%u]): %d connections found", node->getName(), node->getId(), neighbors->size());
   node->addExistingConnections(neighbors.get());
   return neighbors;
}
