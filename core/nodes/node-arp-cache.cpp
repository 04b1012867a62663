// A node's ARP cache: read from the first source its capabilities offer
// and kept for an hour, and the MAC address of one IPv4 neighbour.
#include "ovcore-classes-interface.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-local.h"
#include "node-topology-internal.h"

#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrv-agent-connection.h>
#include <ovsrvndd.h>

#define DEBUG_TAG_ARP L"topology.arp"

// How long a read ARP cache is answered from memory.
static const time_t ARP_CACHE_LIFETIME = 3600;

// Called under the node's mutex.
bool NodeTopologySteps::isArpCacheFresh(const Node &node)
{
   return (node.m_topology.arpCache != nullptr) && (time(nullptr) - node.m_topology.arpCache->getTimestamp() < ARP_CACHE_LIFETIME);
}

std::shared_ptr<ArpCache> NodeTopologySteps::readArpCacheFromDriver(Node &node)
{
   NetworkDeviceDriver *driver = node.getDriver();
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport();
   if ((driver == nullptr) || (transport == nullptr))
      return nullptr;
   NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport.get());
   return driver->getArpCache(&context, nullptr);
}

// Only the first source that applies is asked: an agent that does not
// answer gives no cache even when SNMP would.
std::shared_ptr<ArpCache> NodeTopologySteps::readArpCache(Node &node)
{
   uint64_t capabilities = node.getCapabilities();
   if (capabilities & NC_IS_LOCAL_MGMT)
   {
      ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Reading local ARP cache for node %ls [%u]", node.name, node.id);
      return GetLocalArpCache();
   }
   if (capabilities & NC_IS_NATIVE_AGENT)
   {
      ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Reading ARP cache for node %ls [%u] via agent", node.name, node.id);
      std::shared_ptr<AgentConnectionEx> connection = node.getAgentConnection();
      return (connection != nullptr) ? connection->getArpCache() : nullptr;
   }
   if (capabilities & NC_IS_SNMP)
   {
      ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Reading ARP cache for node %ls [%u] via SNMP", node.name, node.id);
      return readArpCacheFromDriver(node);
   }
   return nullptr;
}

// The node's ARP cache, kept for an hour unless forceRead; read from the
// server host for the management node, else from the agent, else over
// SNMP through the device driver (only the first of these that the
// node's capabilities offer is asked). None when it cannot be read.
std::shared_ptr<ArpCache> Node::getArpCache(bool forceRead)
{
   ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Requested ARP cache for node %ls [%u] (forceRead=%ls)", name, id, forceRead ? L"true" : L"false");
   if (!forceRead)
   {
      LockGuard guard(m_mutex);
      if (NodeTopologySteps::isArpCacheFresh(*this))
      {
         ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Valid ARP cache found for node %ls [%u] (%d entries)", name, id, m_topology.arpCache->size());
         return m_topology.arpCache;
      }
   }
   std::shared_ptr<ArpCache> cache = NodeTopologySteps::readArpCache(*this);
   if (cache == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Cannot read ARP cache from node %ls [%u]", name, id);
      return nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Read ARP cache from node %ls [%u] (%d entries)", name, id, cache->size());
   cache->dumpToLog();
   LockGuard guard(m_mutex);
   m_topology.arpCache = cache;
   return cache;
}

// ipNetToMediaPhysAddress of the interface in the address's subnet.
MacAddress NodeTopologySteps::readMacAddressOverSnmp(Node &node, const InetAddress &address)
{
   std::shared_ptr<Interface> iface = node.findInterfaceInSameSubnet(address);
   if (iface == nullptr)
      return MacAddress::NONE;
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport();
   if (transport == nullptr)
      return MacAddress::NONE;
   uint32_t a = address.getAddressV4();
   uint32_t oid[] = {1, 3, 6, 1, 2, 1, 4, 22, 1, 2, iface->getIfIndex(), a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF};
   SNMP_Variable *value;
   if (SnmpGetVariable(transport.get(), SNMP_ObjectId(oid, sizeof(oid) / sizeof(oid[0])), &value) != SNMP_ERR_SUCCESS)
      return MacAddress::NONE;
   std::unique_ptr<SNMP_Variable> answer(value);
   if (answer->getType() != ASN_OCTET_STRING)
      return MacAddress::NONE;
   MacAddress mac(answer->getValue(), answer->getValueLength());
   ovlog_debug_tag(DEBUG_TAG_ARP, 6,
                   L"Node::findMacAddressInArpCache(%ls [%u]): found MAC address %ls  for IP address %ls using direct SNMP request",
                   node.name, node.id, mac.toString().cstr(), address.toString().cstr());
   return mac;
}

// which: "cached" or "retrieved", as the log tells the table.
MacAddress NodeTopologySteps::lookUpArpCache(const Node &node, const ArpCache &cache, const InetAddress &address, const wchar_t *which)
{
   ArpEntry *entry = cache.findByIP(address);
   if (entry == nullptr)
      return MacAddress::NONE;
   ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Node::findMacAddressInArpCache(%ls [%u]): MAC address %ls for IP address %ls found in %ls ARP table",
                   node.name, node.id, entry->macAddr.toString().cstr(), address.toString().cstr(), which);
   return entry->macAddr;
}

// The MAC address of an IPv4 address: from the kept ARP cache while it
// is fresh, else over SNMP from ipNetToMediaPhysAddress of the
// interface in the address's subnet, else from the agent's ARP cache.
// MacAddress::NONE when not found and for any other family.
MacAddress Node::findMacAddressInArpCache(const InetAddress &address)
{
   if (address.getFamily() != AF_INET)
      return MacAddress::NONE;
   ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Node::findMacAddressInArpCache(%ls [%u]): Search MAC address for IP address %ls", name, id,
                   address.toString().cstr());
   std::shared_ptr<ArpCache> cached;
   {
      LockGuard guard(m_mutex);
      if (NodeTopologySteps::isArpCacheFresh(*this))
         cached = m_topology.arpCache;
   }
   if (cached != nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Node::findMacAddressInArpCache(%ls [%u]): using cached ARP table", name, id);
      return NodeTopologySteps::lookUpArpCache(*this, *cached, address, L"cached");
   }
   uint64_t capabilities = getCapabilities();
   if (capabilities & NC_IS_SNMP)
      return NodeTopologySteps::readMacAddressOverSnmp(*this, address);
   if (!(capabilities & NC_IS_NATIVE_AGENT))
      return MacAddress::NONE;
   std::shared_ptr<ArpCache> cache = getArpCache(false);
   if (cache == nullptr)
      return MacAddress::NONE;
   ovlog_debug_tag(DEBUG_TAG_ARP, 6, L"Node::findMacAddressInArpCache(%ls [%u]): ARP cache retrieved from node", name, id);
   return NodeTopologySteps::lookUpArpCache(*this, *cache, address, L"retrieved");
}
