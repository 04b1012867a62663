// The radios of a wireless node in the radios rows access points use too.
#include "ovcore-classes-radios.h"
#include "ovcore-nodes-node.h"

#include <ovlog.h>

bool Node::saveRadios(db_handle_t *hdb)
{
   LockGuard guard(m_mutex);
   return SaveRadioRows(hdb, id, (m_inventory.radioInterfaces != nullptr) ? *m_inventory.radioInterfaces : StructArray<RadioInterfaceInfo>());
}

// The list exists only when the node has rows.
bool Node::loadRadios(db_handle_t *hdb)
{
   auto radios = std::make_unique<StructArray<RadioInterfaceInfo>>(0, 4);
   if (!LoadRadioRows(hdb, id, radios.get()))
   {
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load radio interfaces for node %ls [%u]", getName(), id);
      return false;
   }
   if (radios->size() > 0)
      m_inventory.radioInterfaces = std::move(radios);
   return true;
}
