// The node's links to the subnets of its addresses after its interfaces
// changed: missing subnets made, synthetic masks corrected, lost links
// restored, disagreeing interface masks reported and links to subnets
// that hold none of its addresses removed.
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology.h"
#include "node-interface-sync-internal.h"

#include <ovlog.h>

#include <algorithm>
#include <memory>
#include <vector>

#define DEBUG_TAG_SUBNET_BINDING L"poll.conf"

// The family's default subnet mask, bounded to the family's width.
static int DefaultMaskBits(const InetAddress &address)
{
   int bits = (address.getFamily() == AF_INET) ? ConfigReadInt(L"Objects.Subnets.DefaultSubnetMaskIPv4", 24)
                                               : ConfigReadInt(L"Objects.Subnets.DefaultSubnetMaskIPv6", 64);
   return std::clamp(bits, 0, address.getMaxMaskBits());
}

// At most one host bit: a point-to-point or host address needs no subnet.
static bool NeedsNoSubnet(const InetAddress &address)
{
   return address.getHostBits() <= 1;
}

// The usable addresses of the interfaces that take part in topology, in
// interface and address order.
static std::vector<InetAddress> BindableAddresses(const Node &node)
{
   std::vector<InetAddress> addresses;
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      if ((iface->getFlags() & (IF_EXCLUDE_FROM_TOPOLOGY | IF_LOOPBACK)) != 0)
         continue;
      InetAddressList list = iface->getIpAddressList();
      for (int j = 0; j < list.size(); j++)
         if (IsUsableUnicastAddress(list.get(j)))
            addresses.push_back(list.get(j));
   }
   return addresses;
}

// The address alone, as a subnet holds it whatever mask came with it.
static InetAddress HostAddress(const InetAddress &address)
{
   InetAddress host = address;
   host.setMaskBits(host.getMaxMaskBits());
   return host;
}

static bool ContainsAddress(const std::vector<InetAddress> &addresses, const InetAddress &address)
{
   return std::any_of(addresses.begin(), addresses.end(), [&address](const InetAddress &a) { return a.equals(address); });
}

void NodeInterfaceSync::linkToSubnet(Node &node, const std::shared_ptr<Subnet> &subnet)
{
   if (subnet->isDirectChild(node.id))
      return;
   ovlog_debug_tag(DEBUG_TAG_SUBNET_BINDING, 4, L"Restored link between subnet %ls [%u] and node %ls [%u]", subnet->getName(),
                   subnet->getId(), node.name, node.id);
   subnet->addNode(node.self());
}

// Step for an address a subnet exists for; false when the subnet was
// deleted instead.
bool NodeInterfaceSync::checkFoundSubnet(Node &node, const std::shared_ptr<Subnet> &subnet, const Interface &iface,
                                         const InetAddress &address)
{
   ovlog_debug_tag(DEBUG_TAG_SUBNET_BINDING, 5, L"Node::checkSubnetBinding(%ls [%d]): found subnet %ls [%u]", node.name, node.id,
                   subnet->getName(), subnet->getId());
   if (subnet->isSyntheticMask() && ((iface.getFlags() & IF_SYNTHETIC_MASK) == 0) && (address.getMaskBits() > 0))
   {
      ovlog_debug_tag(DEBUG_TAG_SUBNET_BINDING, 4, L"Setting correct netmask for subnet %ls [%u] from node %ls [%u]", subnet->getName(),
                      subnet->getId(), node.name, node.id);
      if (NeedsNoSubnet(address) && (node.getParentsCount(-1) >= 2))
      {
         subnet->deleteObject();
         return false;
      }
      subnet->setCorrectMask(address.getSubnetAddress());
   }
   linkToSubnet(node, subnet);
   return true;
}

std::shared_ptr<Subnet> NodeInterfaceSync::createMissingSubnet(Node &node, const Interface &iface, InetAddress &address)
{
   ovlog_debug_tag(DEBUG_TAG_SUBNET_BINDING, 6, L"Missing subnet for address %ls/%d on interface %ls [%u]", address.toString().cstr(),
                   address.getMaskBits(), iface.getName(), iface.getIfIndex());
   if (NeedsNoSubnet(address))
   {
      ovlog_debug_tag(DEBUG_TAG_SUBNET_BINDING, 6, L"Subnet not required for address %ls/%d on interface %ls [%u]",
                      address.toString().cstr(), address.getMaskBits(), iface.getName(), iface.getIfIndex());
      return nullptr;
   }
   if (address.getMaskBits() <= 0)
   {
      ovlog_debug_tag(DEBUG_TAG_SUBNET_BINDING, 6, L"Zero subnet mask on interface %ls [%u]", iface.getName(), iface.getIfIndex());
      address.setMaskBits(DefaultMaskBits(address));
      return createSubnet(node, address, true);
   }
   return createSubnet(node, address, (iface.getFlags() & IF_SYNTHETIC_MASK) != 0);
}

// A mask of 0 becomes the family's default in the working list too.
void NodeInterfaceSync::checkAddressBinding(Node &node, InetAddress &address, const std::shared_ptr<Cluster> &cluster)
{
   if (IsAddressInTopologyExcludedSubnet(node.getZoneUIN(), address))
      return;
   ovlog_debug_tag(DEBUG_TAG_SUBNET_BINDING, 5, L"Node::checkSubnetBinding(%ls [%u]): checking address %ls/%d", node.name, node.id,
                   address.toString().cstr(), address.getMaskBits());
   std::shared_ptr<Interface> iface = node.findInterfaceByIP(address);
   if (iface == nullptr)
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG_SUBNET_BINDING,
                      L"Internal error: cannot find interface object in Node::checkSubnetBinding()");
      return;
   }
   bool syncAddress = (cluster != nullptr) && cluster->isSyncAddr(address);
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(node.getZoneUIN(), address);
   // The cluster's synchronisation network is none of the node's own.
   if (syncAddress)
      return;
   if (subnet == nullptr)
      subnet = createMissingSubnet(node, *iface, address);
   else if (!checkFoundSubnet(node, subnet, *iface, address))
      return;
   if ((subnet != nullptr) && (subnet->getIpAddress().getMaskBits() != address.getMaskBits()) &&
       (address.getMaskBits() < address.getMaxMaskBits()))
   {
      EventBuilder(SYS_IF_INVALID_NETMASK, node.id)
          .param(L"interfaceObjectId", iface->getId(), L"0x%08X")
          .param(L"interfaceIndex", iface->getIfIndex())
          .param(L"interfaceName", iface->getName())
          .param(L"actualNetworkMask", static_cast<int32_t>(address.getMaskBits()))
          .param(L"correctNetworkMask", static_cast<int32_t>(subnet->getIpAddress().getMaskBits()))
          .post();
   }
}

void NodeInterfaceSync::bindPrimaryAddressToSubnet(Node &node, const std::vector<InetAddress> &addresses)
{
   InetAddress primary = node.getPrimaryIpAddress();
   if ((node.getParentsCount(OBJECT_SUBNET) > 0) || !IsUsableUnicastAddress(primary) || node.isExternalGateway() ||
       ContainsAddress(addresses, primary))
      return;
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(node.getZoneUIN(), primary);
   if (subnet != nullptr)
   {
      linkToSubnet(node, subnet);
      return;
   }
   InetAddress address = primary;
   address.setMaskBits(DefaultMaskBits(primary));
   createSubnet(node, address, true);
}

void NodeInterfaceSync::unlinkIncorrectSubnets(Node &node, const std::vector<InetAddress> &addresses,
                                               const std::shared_ptr<Cluster> &cluster)
{
   InetAddress primary = node.getPrimaryIpAddress();
   bool externalGateway = node.isExternalGateway();
   std::vector<std::shared_ptr<Subnet>> incorrect;
   std::unique_ptr<SharedObjectArray<NetObj>> parents(node.getParents(OBJECT_SUBNET));
   for (int i = 0; i < parents->size(); i++)
   {
      auto subnet = std::static_pointer_cast<Subnet>(parents->getShared(i));
      InetAddress network = subnet->getIpAddress();
      if (!externalGateway && network.contains(HostAddress(primary)))
         continue;
      auto held =
          std::find_if(addresses.begin(), addresses.end(), [&network](const InetAddress &a) { return network.contains(HostAddress(a)); });
      if ((held != addresses.end()) && !((cluster != nullptr) && cluster->isSyncAddr(*held)))
         continue;
      ovlog_debug_tag(DEBUG_TAG_SUBNET_BINDING, 4, L"Node::CheckSubnetBinding(): Subnet %ls [%u] is incorrect for node %ls [%u]",
                      subnet->getName(), subnet->getId(), node.name, node.id);
      incorrect.push_back(subnet);
   }
   for (const std::shared_ptr<Subnet> &subnet : incorrect)
   {
      NetObj::unlinkObjects(subnet, node.self());
      subnet->calculateCompoundStatus(false);
   }
}

// Binds the node to the subnet of each usable interface address
// (making the subnet, or correcting a synthetic mask), or of its primary
// address without one, posts SYS_IF_INVALID_NETMASK for an interface
// mask that disagrees with its subnet and unlinks the node from subnets
// that hold none of its addresses.
void Node::checkSubnetBinding()
{
   std::shared_ptr<Cluster> cluster = getCluster();
   std::vector<InetAddress> addresses = BindableAddresses(*this);
   ovlog_debug_tag(DEBUG_TAG_SUBNET_BINDING, 5, L"Checking subnet bindings for node %ls [%u]", name, id);
   for (InetAddress &address : addresses)
      NodeInterfaceSync::checkAddressBinding(*this, address, cluster);
   NodeInterfaceSync::bindPrimaryAddressToSubnet(*this, addresses);
   NodeInterfaceSync::unlinkIncorrectSubnets(*this, addresses, cluster);
}
