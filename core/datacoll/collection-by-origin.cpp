// One read of a single value by the item's origin, on the object that
// collects it. Origins of device protocols ask nodes only; any other class
// of collecting object does not support them.
#include "ovcore-classes-cluster.h"
#include "ovcore-datacoll-collector.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"

static Node *CollectingNode(DataCollectionTarget *source)
{
   return (source->getObjectClass() == OBJECT_NODE) ? static_cast<Node *>(source) : nullptr;
}

static DataCollectionError CollectFromNode(Node *node, DCItem *item, const wchar_t *name, wchar_t *buffer)
{
   switch (item->getOrigin())
   {
      case DCI_ORIGIN_AGENT:
         return node->getMetricFromAgent(name, buffer, DCI_VALUE_BUFFER_SIZE);
      default:
         return DCE_NOT_SUPPORTED;
   }
}

DataCollectionError CollectMetricValue(DataCollectionTarget *source, DCItem *item, wchar_t *buffer)
{
   // A cluster collects nothing itself: its aggregating items read their
   // members' values; every other item of it is ignored.
   if (source->getObjectClass() == OBJECT_CLUSTER)
      return (item->getFlags() & DCObject::AGGREGATE_ON_CLUSTER) ? static_cast<Cluster *>(source)->collectAggregatedData(*item, buffer)
                                                                 : DCE_IGNORE;
   SharedString name = item->getName();
   switch (item->getOrigin())
   {
      case DCI_ORIGIN_INTERNAL:
         return source->getInternalMetric(name, buffer, DCI_VALUE_BUFFER_SIZE);
      case DCI_ORIGIN_WEB_SERVICE:
         return source->getMetricFromWebService(name, buffer, DCI_VALUE_BUFFER_SIZE);
      case DCI_ORIGIN_SCRIPT:
      {
         std::shared_ptr<DataCollectionOwner> owner = item->getOwner();
         auto ownerTarget = std::dynamic_pointer_cast<DataCollectionTarget>(owner);
         return source->getMetricFromScript(name, buffer, DCI_VALUE_BUFFER_SIZE, ownerTarget.get(), item->createDescriptor());
      }
      case DCI_ORIGIN_PUSH:
      case DCI_ORIGIN_OTLP:
      case DCI_ORIGIN_COMPUTED:
         return DCE_NOT_SUPPORTED;
      default:
      {
         Node *node = CollectingNode(source);
         return (node != nullptr) ? CollectFromNode(node, item, name, buffer) : DCE_NOT_SUPPORTED;
      }
   }
}
