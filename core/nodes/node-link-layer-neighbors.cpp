// A node's link layer neighbours from every source it supports, in order of
// precedence: its device driver, its LLDP remote tables, CDP, NDP, spanning
// tree, its host connections and its known links.
#include "ovcore-classes-interface.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-config-tools-resolver.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-link-layer-neighbors.h"
#include "ovcore-nodes-lldp.h"
#include "ovcore-nodes-neighbor-mibs.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-nodes-identity-lookups.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology-neighbors.h"
#include "node-topology-internal.h"

#include <ovlog.h>
#include <ovmacaddr.h>
#include <ovsnmp-transport.h>
#include <ovsrv-link-layer.h>
#include <ovsrvndd.h>

#include <memory>

#define DEBUG_TAG L"topology.link"
#define DRIVER_DEBUG_TAG L"topology.driver"

// False for an empty address as well as for one made of zeros, so both count as "no address
// reported".
static bool HasNonZeroByte(const MacAddress &mac)
{
   for (size_t i = 0; i < mac.length(); i++)
      if (mac.value()[i] != 0)
         return true;
   return false;
}

// The first identification the record carries decides; a failed look-up
// is not retried by the next one, since that would name a node the device
// did not mean.
static std::shared_ptr<Node> FindDriverNeighborNode(const Node &node, const LinkLayerNeighborReport &report)
{
   if (IsUsableUnicastAddress(report.remoteIpAddress))
      return FindNodeByIP(node.getZoneUIN(), report.remoteIpAddress);
   if (HasNonZeroByte(report.remoteMacAddress))
      return FindNodeByMAC(report.remoteMacAddress);
   if (report.remoteSystemName[0] == 0)
      return nullptr;
   // The name is tried in two ways, first as a system name the server knows, then as a host name
   // resolved in the node's zone. Both use the same identification, so this is no departure from
   // the rule above.
   std::shared_ptr<Node> remote = FindNodeBySysName(report.remoteSystemName);
   if (remote != nullptr)
      return remote;
   InetAddress resolved = ResolveHostName(node.getZoneUIN(), report.remoteSystemName, 0);
   return IsUsableUnicastAddress(resolved) ? FindNodeByIP(node.getZoneUIN(), resolved) : nullptr;
}

static std::shared_ptr<Interface> FindDriverNeighborInterface(const Node &remote, const InterfaceId &id)
{
   switch (id.type)
   {
   case InterfaceId::NAME:
      return remote.findInterfaceByName(id.name);
   case InterfaceId::INDEX:
      return remote.findInterfaceByIndex(id.ifIndex);
   default:
      // Other kinds of interface identification cannot be resolved here, and the caller drops the
      // report.
      return nullptr;
   }
}

// A report becomes a connection only if both the remote node and its interface are found.
// Otherwise it is dropped, since the relation is stored by node id and interface index.
static void AddDriverNeighbor(Node *node, const LinkLayerNeighborReport &report, LinkLayerNeighbors *neighbors)
{
   wchar_t ipText[64];
   report.remoteIpAddress.toString(ipText);
   String macText = report.remoteMacAddress.toString(MacAddressNotation::COLON_SEPARATED);
   std::shared_ptr<Node> remote = FindDriverNeighborNode(*node, report);
   if (remote == nullptr)
   {
      ovlog_debug_tag(DRIVER_DEBUG_TAG, 5, L"AddDriverNeighbors(%ls [%u]): cannot find remote node (name=\"%ls\", ip=%ls, mac=%ls)",
                      node->getName(), node->getId(), report.remoteSystemName, ipText, macText.cstr());
      return;
   }
   ovlog_debug_tag(DRIVER_DEBUG_TAG, 5, L"AddDriverNeighbors(%ls [%u]): found remote node %ls [%u] for entry %ls / %ls", node->getName(),
                   node->getId(), remote->getName(), remote->getId(), ipText, macText.cstr());
   std::shared_ptr<Interface> remoteInterface = FindDriverNeighborInterface(*remote, report.remoteInterface);
   if (remoteInterface == nullptr)
      return;
   ovlog_debug_tag(DRIVER_DEBUG_TAG, 5, L"AddDriverNeighbors(%ls [%u]): found remote interface %ls [%u] on remote node %ls [%u]",
                   node->getName(), node->getId(), remoteInterface->getName(), remoteInterface->getId(), remote->getName(), remote->getId());
   neighbors->addConnection(
      {report.ifLocal, remoteInterface->getIfIndex(), remote->getId(), report.pointToPoint, report.protocol, false});
}

// The relations the driver reports, resolved to the server's objects;
// returns whether the driver asks that the standard MIBs be left alone.
static bool AddDriverNeighbors(Node *node, LinkLayerNeighbors *neighbors)
{
   // Each early return of false means the driver had no say, so the caller goes on to the standard
   // MIBs.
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
   // The context takes a shared pointer while the function has a plain one, so the node is looked
   // up again by its id.
   NodeDeviceContext context(std::static_pointer_cast<Node>(FindObjectById(node->getId(), OBJECT_NODE)), transport.get());
   // Set beforehand so that a driver which does not touch the flag leaves standard processing on.
   bool ignoreStandardMibs = false;
   std::unique_ptr<ObjectArray<LinkLayerNeighborReport>> reported(driver->getLinkLayerNeighbors(&context, driverData.get(), &ignoreStandardMibs));
   if (reported == nullptr)
   {
      ovlog_debug_tag(DRIVER_DEBUG_TAG, 5, L"Driver for node %ls [%u] cannot provide link layer topology information", node->getName(),
                      node->getId());
      // The driver's wish counts even without a list: it can provide no neighbours and still ask
      // that the standard MIBs be skipped.
      return ignoreStandardMibs;
   }
   ovlog_debug_tag(DRIVER_DEBUG_TAG, 5, L"%d link layer neighbors reported by driver for node %ls [%u]", reported->size(), node->getName(),
                   node->getId());
   // The array is made owner of its reports so that they are freed together with it when this
   // function ends.
   reported->setOwner(Ownership::True);
   for (int i = 0; i < reported->size(); i++)
      AddDriverNeighbor(node, *reported->get(i), neighbors);
   return ignoreStandardMibs;
}

static bool IsSTPDiscoveryEnabled(Node *node)
{
   // The node's custom attribute takes precedence. Without it the server setting applies, and
   // without that discovery is on.
   return node->getCustomAttributeAsBoolean(L"SysConfig:Topology.EnableSTPDiscovery", ConfigReadBoolean(L"Topology.EnableSTPDiscovery", true));
}

static void AddStandardMibNeighbors(Node *node, LinkLayerNeighbors *neighbors)
{
   // LLDP data comes either from the agent or from the other LLDP reader, never from both in one
   // pass.
   if (node->getCapabilities() & NC_HAS_AGENT_LLDP)
      AddLLDPNeighborsFromAgent(node, neighbors);
   else
      AddLLDPNeighbors(node, neighbors);
   AddCDPNeighbors(node, neighbors);
   AddNDPNeighbors(node, neighbors);
   // Spanning tree is consulted last and only for bridges, where the setting allows it.
   if ((node->getCapabilities() & NC_IS_BRIDGE) && IsSTPDiscoveryEnabled(node))
      AddSTPNeighbors(node, neighbors);
}

// Builds a new list on each call and returns it without storing it on the node. The driver goes
// first because its answer decides whether the standard MIBs are read at all.
std::shared_ptr<LinkLayerNeighbors> BuildLinkLayerNeighborList(Node *node)
{
   ovlog_debug_tag(DEBUG_TAG, 5, L"BuildLinkLayerNeighborList(%ls [%u]): building link level topology", node->getName(), node->getId());
   auto neighbors = std::make_shared<LinkLayerNeighbors>();
   if (AddDriverNeighbors(node, neighbors.get()))
      ovlog_debug_tag(DEBUG_TAG, 5, L"BuildLinkLayerNeighborList(%ls [%u]): standard MIB processing is disabled for this node", node->getName(),
                      node->getId());
   else
      AddStandardMibNeighbors(node, neighbors.get());
   // Host connections are added for bridges even when the driver has switched off the standard
   // MIBs.
   if (node->getCapabilities() & NC_IS_BRIDGE)
      NodeTopologySteps::addHostConnections(*node, neighbors.get());
   // The count is logged before the known links are added, so it can be lower than the size of the
   // returned list.
   ovlog_debug_tag(DEBUG_TAG, 5, L"BuildLinkLayerNeighborList(%ls [%u]): %d connections found", node->getName(), node->getId(), neighbors->size());
   NodeTopologySteps::addExistingConnections(*node, neighbors.get());
   return neighbors;
}
