// A switch's forwarding database as a table: each MAC address with its port, VLAN, and the
// node and zone it belongs to.
#include "ovcore-classes-interface.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-table-cells.h"
#include "ovcore-topology-paths.h"

#include <ovtable.h>

// A port of the switch by its interface's name; "[ifIndex]" without one.
static String PortName(const std::shared_ptr<Node> &switchNode, uint32_t ifIndex)
{
   std::shared_ptr<Interface> iface = (switchNode != nullptr) ? switchNode->findInterfaceByIndex(ifIndex) : nullptr;
   return (iface != nullptr) ? String(iface->getName()) : String::format(L"[%u]", ifIndex);
}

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
   auto switchNode = std::static_pointer_cast<Node>(FindObjectById(m_nodeId, OBJECT_NODE));
   for (const Entry &entry : m_entries)
   {
      table->addRow();
      table->set(0, entry.macAddress.toString(MacAddressNotation::COLON_SEPARATED));
      table->set(1, entry.bridgePort);
      table->set(2, entry.ifIndex);
      table->set(3, PortName(switchNode, entry.ifIndex));
      table->set(4, static_cast<uint32_t>(entry.vlanId));
      std::shared_ptr<Node> owner = FindNodeByMAC(entry.macAddress);
      table->set(5, (owner != nullptr) ? owner->getId() : 0u);
      SetNodeAndZoneCells(table.get(), 6, owner);
      table->set(9, entry.isStatic ? L"Static" : L"Dynamic");
   }
   return table;
}
