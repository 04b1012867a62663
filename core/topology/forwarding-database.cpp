// A switch's forwarding database: entries mapped from bridge ports to interfaces, looked up by
// MAC address or port, and printed on the console.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-paths.h"

#include <ovsrvconsole.h>
#include <ovsrvndd.h>

// The status of a management (static) entry in dot1dTpFdbStatus.
#define FDB_STATUS_MGMT 5

static uint32_t IfIndexOfBridgePort(const StructArray<BridgePort> &ports, uint32_t portNumber)
{
   for (int i = 0; i < ports.size(); i++)
   {
      if (ports.get(i)->portNumber == portNumber)
         return ports.get(i)->ifIndex;
   }
   return 0;
}

ForwardingDatabase::ForwardingDatabase(uint32_t nodeId, const StructArray<ForwardingDatabaseEntry> &entries,
                                       const StructArray<BridgePort> *bridgePorts)
    : m_nodeId(nodeId)
{
   for (int i = 0; i < entries.size(); i++)
   {
      const ForwardingDatabaseEntry *entry = entries.get(i);
      uint32_t ifIndex = (bridgePorts != nullptr) ? IfIndexOfBridgePort(*bridgePorts, entry->bridgePort) : entry->ifIndex;
      m_entries.push_back(Entry{entry->macAddr, ifIndex, entry->type == FDB_STATUS_MGMT, entry->bridgePort, entry->vlanId});
   }
}

uint32_t ForwardingDatabase::findMacAddress(const MacAddress &macAddress, bool *isStatic) const
{
   for (const Entry &entry : m_entries)
   {
      if (entry.macAddress != macAddress)
         continue;
      if (isStatic != nullptr)
         *isStatic = entry.isStatic;
      return entry.ifIndex;
   }
   return 0;
}

bool ForwardingDatabase::isSingleMacOnPort(uint32_t ifIndex, MacAddress *macAddress) const
{
   const Entry *found = nullptr;
   for (const Entry &entry : m_entries)
   {
      if (entry.ifIndex != ifIndex)
         continue;
      if (found != nullptr)
         return false;
      found = &entry;
   }
   if (found == nullptr)
      return false;
   if (macAddress != nullptr)
      *macAddress = found->macAddress;
   return true;
}

void ForwardingDatabase::print(ServerConsole *console, const Node &node) const
{
   console->write(L"\x1b[1mMAC address\x1b[0m       | \x1b[1mifIndex\x1b[0m | \x1b[1mInterface\x1b[0m            | \x1b[1mPort\x1b[0m | "
                  L"\x1b[1mVLAN\x1b[0m | \x1b[1mType\x1b[0m\n"
                  L"------------------+---------+----------------------+------+------+--------\n");
   for (const Entry &entry : m_entries)
   {
      std::shared_ptr<Interface> iface = node.findInterfaceByIndex(entry.ifIndex);
      console->printf(L"%ls | %7u | %-20ls | %4u | %4u | %ls\n", entry.macAddress.toString().cstr(), entry.ifIndex,
                      (iface != nullptr) ? iface->getName() : L"\x1b[31;1mUNKNOWN\x1b[0m", entry.bridgePort,
                      static_cast<uint32_t>(entry.vlanId), entry.isStatic ? L"static" : L"dynamic");
   }
   console->printf(L"\n%d entries\n\n", static_cast<int>(m_entries.size()));
}
