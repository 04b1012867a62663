// The node's name, zone UIN and zone name as three table cells, empty when there is no node.
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-table-cells.h"

#include <ovtable.h>

void SetNodeAndZoneCells(Table *table, int column, const std::shared_ptr<NetObj> &node)
{
   if (node == nullptr)
   {
      for (int i = 0; i < 3; i++)
         table->set(column + i, L"");
      return;
   }
   table->set(column, node->getName());
   table->set(column + 1, node->getZoneUIN());
   std::shared_ptr<NetObj> zone = g_idxZoneByUIN.get(static_cast<uint64_t>(node->getZoneUIN()));
   table->set(column + 2, (zone != nullptr) ? zone->getName() : L"");
}
