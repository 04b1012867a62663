// One read of a table by the table item's origin, on the object that
// collects it.
#include "ovcore-datacoll-collector.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"

#include <ovtable.h>

DataCollectionError DataCollectionTarget::collectDeviceTable(DCTable &item, const wchar_t *name, std::shared_ptr<Table> *table)
{
   return getTableFromOwnSource(item.getOrigin(), name, table);
}

static DataCollectionError CollectTable(DataCollectionTarget *source, DCTable *item, std::shared_ptr<Table> *table)
{
   SharedString name = item->getName();
   switch (item->getOrigin())
   {
      case DCI_ORIGIN_INTERNAL:
         return source->getInternalTable(name, table);
      case DCI_ORIGIN_SCRIPT:
      {
         auto ownerTarget = std::dynamic_pointer_cast<DataCollectionTarget>(item->getOwner());
         return source->getTableFromScript(name, table, ownerTarget.get(), item->createDescriptor());
      }
      case DCI_ORIGIN_AGENT:
      case DCI_ORIGIN_SNMP:
      case DCI_ORIGIN_TRAFFIC_OBSERVER:
         return source->collectDeviceTable(*item, name, table);
      default:
         return DCE_NOT_SUPPORTED;
   }
}

std::shared_ptr<Table> CollectTableValue(DataCollectionTarget *source, DCTable *item, DataCollectionError *error)
{
   std::shared_ptr<Table> table;
   // A cluster collects nothing itself: its aggregating table items merge
   // their members' tables; every other table item of it is ignored.
   if (source->getObjectClass() == OBJECT_CLUSTER)
   {
      *error = (item->getFlags() & DCObject::AGGREGATE_ON_CLUSTER) ? source->collectAggregatedData(*item, &table) : DCE_IGNORE;
      return (*error == DCE_SUCCESS) ? table : nullptr;
   }
   *error = CollectTable(source, item, &table);
   if (*error != DCE_SUCCESS)
      return nullptr;
   if (table != nullptr)
      item->updateResultColumns(table);
   return table;
}
