// A cluster's aggregating items: one value computed from the newest values
// of the copies of the item that its member nodes collect, or one table
// merged from the members' last tables.
#include "ovcore-classes-cluster.h"

#include "ovcore-datacoll-collector.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"

#include <ovtable.h>

#include <cwchar>
#include <memory>
#include <vector>

namespace
{
// Bits 4 to 6 of the cluster item's flags choose the function, by its
// place in this table; the codes beyond it are not supported.
constexpr uint32_t AGGREGATION_FUNCTION_SHIFT = 4;
constexpr uint32_t AGGREGATION_FUNCTION_MASK = 0x7;
using Aggregation = void (*)(ItemValue *result, int dataType, const ItemValue *const *values, int count);
const Aggregation AGGREGATIONS[] = {CalculateItemValueTotal, CalculateItemValueAverage, CalculateItemValueMin, CalculateItemValueMax};
constexpr uint32_t AGGREGATION_COUNT = sizeof(AGGREGATIONS) / sizeof(AGGREGATIONS[0]);

// A member's copy counts while active and, unless the copy allows it, not
// in error; bound to a cluster resource, only on the member that owns it.
std::shared_ptr<DCObject> ContributingCopy(const DataCollectionTarget &member, uint32_t clusterItemId, int type)
{
   std::shared_ptr<DCObject> copy = member.getDCObjectByTemplateId(clusterItemId, 0);
   if (copy == nullptr || copy->getType() != type || copy->getStatus() != ITEM_STATUS_ACTIVE)
      return nullptr;
   if (copy->getErrorCount() > 0 && !(copy->getFlags() & DCObject::AGGREGATE_WITH_ERRORS))
      return nullptr;
   return copy->matchClusterResource() ? copy : nullptr;
}

std::unique_ptr<ItemValue> MemberValue(const DataCollectionTarget &member, uint32_t clusterItemId)
{
   std::shared_ptr<DCObject> copy = ContributingCopy(member, clusterItemId, DCO_TYPE_ITEM);
   if (copy == nullptr)
      return nullptr;
   std::unique_ptr<ItemValue> value = static_cast<const DCItem &>(*copy).getInternalLastValue();
   // A timestamp below 2 marks a missing sample.
   return (value != nullptr && value->getTimestamp().asMilliseconds() >= 2) ? std::move(value) : nullptr;
}
} // namespace

DataCollectionError Cluster::collectAggregatedData(const DCItem &item, wchar_t *buffer)
{
   std::unique_ptr<SharedObjectArray<NetObj>> members(getChildren(OBJECT_NODE));
   std::vector<std::unique_ptr<ItemValue>> contributions;
   for (const std::shared_ptr<NetObj> &member : *members)
   {
      std::unique_ptr<ItemValue> value = MemberValue(static_cast<const DataCollectionTarget &>(*member), item.getId());
      if (value != nullptr)
         contributions.push_back(std::move(value));
   }
   if (contributions.empty())
      return DCE_COLLECTION_ERROR;

   std::vector<const ItemValue *> values;
   for (const std::unique_ptr<ItemValue> &value : contributions)
      values.push_back(value.get());
   uint32_t function = (item.getFlags() >> AGGREGATION_FUNCTION_SHIFT) & AGGREGATION_FUNCTION_MASK;
   if (function >= AGGREGATION_COUNT)
   {
      buffer[0] = 0;
      return DCE_NOT_SUPPORTED;
   }
   ItemValue result;
   AGGREGATIONS[function](&result, item.getTransformedDataType(), values.data(), static_cast<int>(values.size()));
   wcsncpy(buffer, result.getString(), DCI_VALUE_BUFFER_SIZE - 1);
   buffer[DCI_VALUE_BUFFER_SIZE - 1] = 0;
   return DCE_SUCCESS;
}

DataCollectionError Cluster::collectAggregatedData(const DCTable &item, std::shared_ptr<Table> *result)
{
   std::unique_ptr<SharedObjectArray<NetObj>> members(getChildren(OBJECT_NODE));
   int merged = 0;
   for (const std::shared_ptr<NetObj> &member : *members)
   {
      std::shared_ptr<DCObject> copy = ContributingCopy(static_cast<const DataCollectionTarget &>(*member), item.getId(), DCO_TYPE_TABLE);
      std::shared_ptr<Table> value = (copy != nullptr) ? static_cast<const DCTable &>(*copy).getLastValue() : nullptr;
      if (value == nullptr)
         continue;
      if (merged == 0)
         *result = std::make_shared<Table>(*value);
      else
         item.mergeValues(result->get(), *value, merged);
      merged++;
   }
   return (merged > 0) ? DCE_SUCCESS : DCE_COLLECTION_ERROR;
}
