// A switch's forwarding database as a table or a client's reply: each MAC address with its
// port, VLAN, and the node (and zone) it belongs to.
#include "ovcore-classes-interface.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-table-cells.h"
#include "ovcore-topology-paths.h"

#include <ovcp-fields.h>
#include <ovcp.h>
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

void ForwardingDatabase::fillMessage(OVCPMessage *msg) const
{
   // Entry type codes of the bridge MIB: learned, or configured.
   constexpr uint16_t DYNAMIC_ENTRY = 3;
   constexpr uint16_t STATIC_ENTRY = 5;
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_entries.size()));
   auto switchNode = std::static_pointer_cast<Node>(FindObjectById(m_nodeId, OBJECT_NODE));
   uint32_t fieldId = VID_LIST_BASE;
   for (const Entry &entry : m_entries)
   {
      std::shared_ptr<Node> owner = FindNodeByMAC(entry.macAddress);
      msg->setField(fieldId, entry.macAddress);
      msg->setField(fieldId + 1, entry.ifIndex);
      msg->setField(fieldId + 2, entry.bridgePort);
      msg->setField(fieldId + 3, (owner != nullptr) ? owner->getId() : 0u);
      msg->setField(fieldId + 4, entry.vlanId);
      msg->setField(fieldId + 5, entry.isStatic ? STATIC_ENTRY : DYNAMIC_ENTRY);
      msg->setField(fieldId + 6, PortName(switchNode, entry.ifIndex).cstr());
      fieldId += 10;
   }
}
