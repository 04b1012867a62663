// One read of a single value by the item's origin, on the object that
// collects it. Origins of device protocols ask nodes only (Modbus also
// sensors, cloud values resources, traffic observation its own classes);
// any other class of collecting object does not support them.
#include "ovcore-datacoll-collector.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

static constexpr size_t SIZE = DCI_VALUE_BUFFER_SIZE;

DataCollectionError DataCollectionTarget::collectDeviceMetric(DCItem &item, const wchar_t *name, wchar_t *buffer, size_t size)
{
   return getMetricFromOwnSource(item.getOrigin(), name, buffer, size);
}

DataCollectionError CollectMetricValue(DataCollectionTarget *source, DCItem *item, wchar_t *buffer)
{
   // A cluster collects nothing itself: its aggregating items read their
   // members' values; every other item of it is ignored.
   if (source->getObjectClass() == OBJECT_CLUSTER)
      return (item->getFlags() & DCObject::AGGREGATE_ON_CLUSTER) ? source->collectAggregatedData(*item, buffer) : DCE_IGNORE;
   SharedString name = item->getName();
   switch (item->getOrigin())
   {
      case DCI_ORIGIN_INTERNAL:
         return source->getInternalMetric(name, buffer, SIZE);
      case DCI_ORIGIN_WEB_SERVICE:
         return source->getMetricFromWebService(name, buffer, SIZE);
      case DCI_ORIGIN_SCRIPT:
      {
         std::shared_ptr<DataCollectionOwner> owner = item->getOwner();
         auto ownerTarget = std::dynamic_pointer_cast<DataCollectionTarget>(owner);
         return source->getMetricFromScript(name, buffer, SIZE, ownerTarget.get(), item->createDescriptor());
      }
      case DCI_ORIGIN_PUSH:
      case DCI_ORIGIN_OTLP:
      case DCI_ORIGIN_COMPUTED:
         return DCE_NOT_SUPPORTED;
      default:
         return source->collectDeviceMetric(*item, name, buffer, SIZE);
   }
}
