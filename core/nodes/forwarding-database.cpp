// A switch's forwarding database: one snapshot of the driver's entries, each address once and
// sorted, with the ports' interfaces and the addresses' owner nodes filled in, looked up by
// address, port or byte pattern.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-paths.h"

#include <algorithm>
#include <cstring>

// The entry status of a management (static) entry in the bridge MIB.
#define FDB_TYPE_STATIC 5

// The interface types whose members are named after them: Ethernet and 802.3ad aggregation.
#define IFTYPE_ETHERNET_CSMACD 6
#define IFTYPE_IEEE8023AD_LAG 161

// Only the first six bytes order and find entries.
static int CompareMacAddresses(const MacAddress &a, const MacAddress &b)
{
   return memcmp(a.value(), b.value(), 6);
}

// The sort order of m_entries. It shares CompareMacAddresses with findMacAddress(), whose binary
// search works only while both use the same order.
static int CompareEntries(const ForwardingDatabaseEntry *a, const ForwardingDatabaseEntry *b)
{
   return CompareMacAddresses(a->macAddr, b->macAddr);
}

// Returns 0 when the port is not listed, the value resolvePorts() reads as "not resolved yet".
static uint32_t IfIndexOfBridgePort(const StructArray<BridgePort> &ports, uint32_t portNumber)
{
   for (int i = 0; i < ports.size(); i++)
   {
      if (ports.get(i)->portNumber == portNumber)
         return ports.get(i)->ifIndex;
   }
   return 0;
}

// Of several entries with one address the first is kept, whatever its port or VLAN: an address
// seen on port 3 and then on port 7 stays on port 3. Duplicates go first so that ports and owners
// are resolved once per address, and the sort must be done before findMacAddress() is used.
ForwardingDatabase::ForwardingDatabase(uint32_t nodeId, const StructArray<ForwardingDatabaseEntry> &entries,
                                       const StructArray<BridgePort> *bridgePorts)
    : m_nodeId(nodeId), m_timestamp(time(nullptr)), m_entries(entries.size(), std::min(entries.size(), 64))
{
   // A hash set rather than a search of the kept entries: a large switch's table would
   // otherwise hold the poll for minutes.
   HashSet<MacAddress> seen;
   for (int i = 0; i < entries.size(); i++)
   {
      const ForwardingDatabaseEntry *entry = entries.get(i);
      if (seen.contains(entry->macAddr))
         continue;
      seen.put(entry->macAddr);
      m_entries.add(entry);
   }
   resolvePorts(bridgePorts);
   resolveOwners();
   m_entries.sort(CompareEntries);
}

// Fills in only the missing interface indexes. Entries that already have one, or that have no
// bridge port to start from, are left alone.
void ForwardingDatabase::resolvePorts(const StructArray<BridgePort> *bridgePorts)
{
   auto switchNode = std::static_pointer_cast<Node>(FindObjectById(m_nodeId, OBJECT_NODE));
   for (int i = 0; i < m_entries.size(); i++)
   {
      ForwardingDatabaseEntry *entry = m_entries.get(i);
      if ((entry->ifIndex != 0) || (entry->bridgePort == 0))
         continue;
      if (bridgePorts != nullptr)
         entry->ifIndex = IfIndexOfBridgePort(*bridgePorts, entry->bridgePort);
      // The switch's own interfaces are asked only when the given port list is absent or has no
      // match. If this fails too, the index stays 0.
      if ((entry->ifIndex == 0) && (switchNode != nullptr))
      {
         std::shared_ptr<Interface> iface = switchNode->findBridgePort(entry->bridgePort);
         if (iface != nullptr)
            entry->ifIndex = iface->getIfIndex();
      }
   }
}

void ForwardingDatabase::resolveOwners()
{
   for (int i = 0; i < m_entries.size(); i++)
   {
      ForwardingDatabaseEntry *entry = m_entries.get(i);
      std::shared_ptr<Node> owner = FindNodeByMAC(entry->macAddr);
      if (owner != nullptr)
         entry->nodeObject = owner->getId();
   }
}

// Binary search over the sorted entries. The result 0 means either that the address is absent or
// that its port was never resolved. isStatic may be null, and it is written only when the address
// is found, so a caller should set it beforehand.
uint32_t ForwardingDatabase::findMacAddress(const MacAddress &macAddress, bool *isStatic) const
{
   int low = 0;
   // For an empty database this is -1 and the loop does not run. With five entries the first probe
   // is index 2.
   int high = m_entries.size() - 1;
   while (low <= high)
   {
      int middle = low + (high - low) / 2;
      const ForwardingDatabaseEntry *entry = m_entries.get(middle);
      int order = CompareMacAddresses(entry->macAddr, macAddress);
      if (order < 0)
         low = middle + 1;
      else if (order > 0)
         high = middle - 1;
      else
      {
         if (isStatic != nullptr)
            *isStatic = (entry->type == FDB_TYPE_STATIC);
         return entry->ifIndex;
      }
   }
   return 0;
}

// Scans every entry, because the bytes may match at any position and the sort order only helps
// with leading ones. Bytes 1B 2C, for instance, match 00:1B:2C:00:00:01. An empty pattern matches
// every address, one longer than six bytes matches none. Matches are added to what the set already
// holds.
void ForwardingDatabase::findMacAddressByPattern(const uint8_t *pattern, size_t length, HashSet<MacAddress> *result) const
{
   for (int i = 0; i < m_entries.size(); i++)
   {
      const uint8_t *address = m_entries.get(i)->macAddr.value();
      if (std::search(address, address + 6, pattern, pattern + length) != address + 6)
         result->put(m_entries.get(i)->macAddr);
   }
}

// True only for exactly one entry on the interface; the scan stops at the second. macAddress may
// be null and is written only on success.
bool ForwardingDatabase::isSingleMacOnPort(uint32_t ifIndex, MacAddress *macAddress) const
{
   const ForwardingDatabaseEntry *found = nullptr;
   for (int i = 0; i < m_entries.size(); i++)
   {
      if (m_entries.get(i)->ifIndex != ifIndex)
         continue;
      if (found != nullptr)
         return false;
      found = m_entries.get(i);
   }
   if (found == nullptr)
      return false;
   if (macAddress != nullptr)
      *macAddress = found->macAddr;
   return true;
}

int ForwardingDatabase::getMacCountOnPort(uint32_t ifIndex) const
{
   int count = 0;
   for (int i = 0; i < m_entries.size(); i++)
   {
      if (m_entries.get(i)->ifIndex == ifIndex)
         count++;
   }
   return count;
}

// The node must be null or really a Node, as the cast is unchecked. An interface under an Ethernet
// or aggregation parent is shown by the parent's name, so the members of one aggregate all read
// the same. With a parent of another type, or one that cannot be found, the interface's own name
// is used.
String ForwardingDatabase::interfaceIndexToName(const std::shared_ptr<NetObj> &node, uint32_t ifIndex)
{
   std::shared_ptr<Interface> iface = (node != nullptr) ? static_cast<Node &>(*node).findInterfaceByIndex(ifIndex) : nullptr;
   if (iface == nullptr)
      return String::format(L"[%u]", ifIndex);
   if (iface->getParentInterfaceId() != 0)
   {
      auto parent = std::static_pointer_cast<Interface>(FindObjectById(iface->getParentInterfaceId(), OBJECT_INTERFACE));
      if ((parent != nullptr) && ((parent->getIfType() == IFTYPE_ETHERNET_CSMACD) || (parent->getIfType() == IFTYPE_IEEE8023AD_LAG)))
         return String(parent->getName());
   }
   return String(iface->getName());
}
