#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-table-cells.h"
#include "ovcore-topology-paths.h"

#include <ovtable.h>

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
   for (const Entry &entry : m_entries)
   {
      table->addRow();
      table->set(0, entry.macAddress.toString(MacAddressNotation::COLON_SEPARATED));
      table->set(1, 0u);
      table->set(2, entry.ifIndex);
      table->set(3, String::format(L"[%u]", entry.ifIndex));
      table->set(4, 0u);
      std::shared_ptr<Node> owner = FindNodeByMAC(entry.macAddress);
      table->set(5, (owner != nullptr) ? owner->getId() : 0u);
      SetNodeAndZoneCells(table.get(), 6, owner);
      table->set(9, entry.isStatic ? L"Static" : L"Dynamic");
   }
   return table;
}
