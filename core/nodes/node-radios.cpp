// The radios of a wireless node in the radios rows access points use too.
#include "ovcore-classes-radios.h"
#include "ovcore-nodes-node.h"
#include "node-persistence-internal.h"

#include <ovlog.h>

bool NodePersistence::saveRadios(Node &node, db_handle_t *hdb)
{
   LockGuard guard(node.m_mutex);
   return SaveRadioRows(
       hdb, node.id, (node.m_inventory.radioInterfaces != nullptr) ? *node.m_inventory.radioInterfaces : StructArray<RadioInterfaceInfo>());
}

// The list exists only when the node has rows.
bool NodePersistence::loadRadios(Node &node, db_handle_t *hdb)
{
   auto radios = std::make_unique<StructArray<RadioInterfaceInfo>>(0, 4);
   if (!LoadRadioRows(hdb, node.id, radios.get()))
   {
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load radio interfaces for node %ls [%u]", node.getName(), node.id);
      return false;
   }
   if (radios->size() > 0)
      node.m_inventory.radioInterfaces = std::move(radios);
   return true;
}
