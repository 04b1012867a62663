// A switch's forwarding database shown to people and clients: as a table, a client's reply
// and the console listing, each address with its port, VLAN and the node (and zone) it belongs
// to.
#include "ovcore-classes-interface.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-table-cells.h"
#include "ovcore-topology-paths.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvconsole.h>
#include <ovtable.h>

// Renders one set of forwarding database entries in three forms: a table, the fields of a client
// message and a console listing. All three walk m_entries in its stored order and change nothing.
// Owner and interface names are not kept in the entries but looked up on each call, so they follow
// the objects' current names. The table and the message take interface names from
// interfaceIndexToName(), which may give the parent's name or "[index]", whereas the console shows
// the interface's own name or a red UNKNOWN.
#define UNKNOWN_TEXT L"\x1b[31;1mUNKNOWN\x1b[0m"

// The cells are filled by column number, so the order of the addColumn() calls fixes the indexes
// used in the loop. A column inserted in the middle means renumbering every set() after it.
std::shared_ptr<Table> ForwardingDatabase::getAsTable() const
{
   auto table = std::make_shared<Table>();
   table->addColumn(L"MAC_ADDRESS", DCI_DATA_TYPE_STRING, L"Mac address", true);
   table->addColumn(L"PORT", DCI_DATA_TYPE_UINT32, L"Port");
   table->addColumn(L"IF_INDEX", DCI_DATA_TYPE_UINT32, L"Interface index");
   table->addColumn(L"IF_NAME", DCI_DATA_TYPE_STRING, L"Interface name");
   table->addColumn(L"VLAN", DCI_DATA_TYPE_UINT32, L"VLAN");
   table->addColumn(L"NODE_ID", DCI_DATA_TYPE_UINT32, L"Node id");
   table->addColumn(L"NODE_NAME", DCI_DATA_TYPE_STRING, L"Node name");
   table->addColumn(L"ZONE_UIN", DCI_DATA_TYPE_INT32, L"Zone UIN");
   table->addColumn(L"ZONE_NAME", DCI_DATA_TYPE_STRING, L"Zone name");
   table->addColumn(L"TYPE", DCI_DATA_TYPE_STRING, L"Type");
   // Looked up once for all rows. If the switch is not found, interfaceIndexToName() copes with
   // the null and gives the bare index, such as "[12]".
   std::shared_ptr<NetObj> switchNode = FindObjectById(m_nodeId, OBJECT_NODE);
   for (int i = 0; i < m_entries.size(); i++)
   {
      const ForwardingDatabaseEntry *entry = m_entries.get(i);
      table->addRow();
      table->set(0, entry->macAddr.toString(MacAddressNotation::COLON_SEPARATED));
      table->set(1, entry->bridgePort);
      table->set(2, entry->ifIndex);
      table->set(3, interfaceIndexToName(switchNode, entry->ifIndex));
      table->set(4, static_cast<uint32_t>(entry->vlanId));
      table->set(5, entry->nodeObject);
      // Columns 6 to 8, the node name and the two zone columns, are left to this call, which is
      // why the next index is 9. An owner id of 0 means no known node and skips the lookup.
      SetNodeAndZoneCells(table.get(), 6, (entry->nodeObject != 0) ? FindObjectById(entry->nodeObject, OBJECT_NODE) : nullptr);
      table->set(9, ForwardingDatabaseEntryTypeName(entry->type));
   }
   return table;
}

// Each entry gets a block of ten field ids, of which the first seven are used: entry 0 starts at
// VID_LIST_BASE, entry 2 at VID_LIST_BASE + 20. A reader depends on these offsets, and here the
// interface index comes before the bridge port, unlike in the table.
void ForwardingDatabase::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_entries.size()));
   std::shared_ptr<NetObj> switchNode = FindObjectById(m_nodeId, OBJECT_NODE);
   uint32_t fieldId = VID_LIST_BASE;
   for (int i = 0; i < m_entries.size(); i++, fieldId += 10)
   {
      const ForwardingDatabaseEntry *entry = m_entries.get(i);
      msg->setField(fieldId, entry->macAddr);
      msg->setField(fieldId + 1, entry->ifIndex);
      msg->setField(fieldId + 2, entry->bridgePort);
      msg->setField(fieldId + 3, entry->nodeObject);
      msg->setField(fieldId + 4, entry->vlanId);
      msg->setField(fieldId + 5, entry->type);
      msg->setField(fieldId + 6, interfaceIndexToName(switchNode, entry->ifIndex));
   }
}

// Interfaces are looked up on the node passed in, not on the one named by m_nodeId, so the caller
// has to pass the switch this database belongs to.
void ForwardingDatabase::print(ServerConsole *console, const Node &node) const
{
   console->write(L"\x1b[1mMAC address\x1b[0m       | \x1b[1mIfIndex\x1b[0m | \x1b[1mInterface\x1b[0m            | \x1b[1mPort\x1b[0m | "
                  L"\x1b[1mType\x1b[0m    | \x1b[1mNode\x1b[0m  | \x1b[1mNode name\x1b[0m\n"
                  L"------------------+---------+----------------------+------+-------+-----------------------------\n");
   for (int i = 0; i < m_entries.size(); i++)
   {
      const ForwardingDatabaseEntry *entry = m_entries.get(i);
      std::shared_ptr<Interface> iface = node.findInterfaceByIndex(entry->ifIndex);
      std::shared_ptr<NetObj> owner = FindObjectById(entry->nodeObject, OBJECT_NODE);
      // The casts make the unsigned fields match the %d conversions, since printf-style arguments
      // are not converted to the type the format expects.
      console->printf(L"%ls | %7d | %-20ls | %4d | %-7ls | %5d | %ls\n", entry->macAddr.toString(MacAddressNotation::COLON_SEPARATED).cstr(),
                      static_cast<int>(entry->ifIndex), (iface != nullptr) ? iface->getName() : UNKNOWN_TEXT,
                      static_cast<int>(entry->bridgePort), ForwardingDatabaseEntryTypeName(entry->type),
                      static_cast<int>(entry->nodeObject), (owner != nullptr) ? owner->getName() : UNKNOWN_TEXT);
   }
   console->printf(L"\n%d entries\n\n", m_entries.size());
}
