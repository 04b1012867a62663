// What a target's items ask of the proxies they are collected through.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

#include <algorithm>

// An advanced schedule counts as twelve requests an hour, whatever its times.
constexpr double ADVANCED_SCHEDULE_LOAD = 12;

// Estimates SNMP requests per hour: active items with intervals of 60 and 300 seconds and one with
// an advanced schedule add 60, 12 and 12, giving 84.
void DataCollectionTarget::calculateProxyLoad()
{
   double load = 0;
   enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
       {
          if ((item->getOrigin() != DCI_ORIGIN_SNMP) || (item->getStatus() != ITEM_STATUS_ACTIVE))
             return true;
          *static_cast<double *>(context) += (item->getPollingScheduleType() == DCI_SCHEDULE_ADVANCED)
                                                 ? ADVANCED_SCHEDULE_LOAD
                                                 : 3600.0 / std::max(item->getEffectivePollingInterval(), 1);
          return true;
       },
       &load);
   // The sum is built in a local and stored once, so readers see no partial total.
   m_proxyLoadFactor.exchange(load);
}

uint32_t DataCollectionTarget::getEffectiveSourceNode(DCObject *item)
{
   return item->getSourceNode();
}

// The item's own source node wins. Without one, the origins listed below get 0 and the others fall
// back to collectingNode.
uint32_t DataCollectionTarget::sourceNodeOrCollector(DCObject *item, uint32_t collectingNode)
{
   uint32_t sourceNode = item->getSourceNode();
   if (sourceNode != 0)
      return sourceNode;
   switch (item->getOrigin())
   {
      case DCI_ORIGIN_INTERNAL:
      case DCI_ORIGIN_PUSH:
      case DCI_ORIGIN_SCRIPT:
      case DCI_ORIGIN_OTLP:
      case DCI_ORIGIN_COMPUTED:
         return 0;
      default:
         return collectingNode;
   }
}
