// What clients, the web interface and business checks ask a target about
// its items: one item's last value and severity, the items with active
// thresholds, the values of tooltips and overviews, and searches. Every
// walk holds the item list's read lock; the items write their own records
// under their own mutexes, and what leaves the walk is a copy or a shared
// reference, so items may be deleted meanwhile.
#include "ovcore-datacoll-target.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-dc-services-search.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

namespace
{
// Visits every item in list order under the item list's read lock.
template <typename Visit> void ForEachItem(const DataCollectionOwner &owner, Visit &&visit)
{
   // The callback captures nothing, so it converts to a plain function pointer, and the visitor
   // travels through the context argument. Pass the visitor as a temporary: for a named one Visit
   // would be deduced as a reference, and a pointer to that does not compile.
   owner.enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
       {
          (*static_cast<Visit *>(context))(item);
          // Returned for every item, so a visitor has no way to stop the walk early.
          return true;
       },
       &visit);
}

// Bundles the choices of one summary request, so that the three summary writers below apply the
// same test.
struct SummaryTests
{
   bool objectTooltipOnly;
   bool overviewOnly;
   bool includeNoValueObjects;
   uint32_t userId;
};

// An item without a value passes only on request, and even then isInSummary still decides, with
// the user's id among its arguments.
bool IsSummarized(const DCObject &item, const SummaryTests &tests)
{
   return (tests.includeNoValueObjects || item.hasValue()) && item.isInSummary(tests.objectTooltipOnly, tests.overviewOnly, tests.userId);
}

// The type test also protects getThresholdSummary, which casts the item to DCItem after this has
// passed.
bool IsSingleValueWithValue(const DCObject &item, uint32_t userId)
{
   return (item.getType() == DCO_TYPE_ITEM) && item.hasValue() && item.hasAccess(userId);
}
} // namespace

// Works for single values and tables alike; the type is written to the message first so that the
// receiver knows which form follows. An unknown id leaves the message untouched.
uint32_t DataCollectionTarget::getDciLastValue(uint32_t itemId, OVCPMessage *msg)
{
   std::shared_ptr<DCObject> item = getDCObjectById(itemId, 0);
   if (item == nullptr)
      return RCC_INVALID_DCI_ID;
   msg->setField(VID_DCOBJECT_TYPE, static_cast<int16_t>(item->getType()));
   item->fillLastValueMessage(msg);
   return RCC_SUCCESS;
}

uint32_t DataCollectionTarget::getTableLastValue(uint32_t itemId, OVCPMessage *msg)
{
   std::shared_ptr<DCObject> item = getDCObjectById(itemId, 0);
   if (item == nullptr)
      return RCC_INVALID_DCI_ID;
   // Refused before anything is written, so the message holds no partial answer for an item of
   // another type.
   if (item->getType() != DCO_TYPE_TABLE)
      return RCC_INCOMPATIBLE_OPERATION;
   item->fillLastValueMessage(msg);
   return RCC_SUCCESS;
}

int DataCollectionTarget::getDciThresholdSeverity(uint32_t itemId)
{
   std::shared_ptr<DCObject> item = getDCObjectById(itemId, 0);
   // An unknown item gives 0 as well, so a caller cannot tell it apart from an item whose severity
   // is 0.
   return (item != nullptr) ? item->getThresholdSeverity() : 0;
}

// Writes the target's id at baseId, the number of records at baseId + 1 and the records from
// baseId + 2 on. The return value is the first unused field, where the next target's block can
// start. If a record took 50 fields, a base of 1000 with 3 records would use 1002, 1052 and 1102
// as starts and return 1152.
uint32_t DataCollectionTarget::getThresholdSummary(OVCPMessage *msg, uint32_t baseId, uint32_t userId)
{
   msg->setField(baseId, getId());
   uint32_t count = 0;
   ForEachItem(*this,
               [&](const std::shared_ptr<DCObject> &item)
               {
                  if (!IsSingleValueWithValue(*item, userId) || (item->getStatus() != ITEM_STATUS_ACTIVE) ||
                      !static_cast<DCItem &>(*item).hasActiveThreshold())
                     return;
                  item->fillLastValueSummaryMessage(msg, baseId + 2 + DCObject::LAST_VALUE_RECORD_SIZE * count);
                  count++;
               });
   // Known only after the walk, which is why the field before the records is filled last.
   msg->setField(baseId + 1, count);
   return baseId + 2 + DCObject::LAST_VALUE_RECORD_SIZE * count;
}

// Appends records at *fieldId and moves it past each one, so calls for several targets can follow
// one another in a message. No count is written here; the caller has to keep one if the receiver
// needs it.
void DataCollectionTarget::getTooltipLastValues(OVCPMessage *msg, uint32_t userId, uint32_t *fieldId)
{
   ForEachItem(*this,
               [&](const std::shared_ptr<DCObject> &item)
               {
                  if (!IsSingleValueWithValue(*item, userId) || !(item->getFlags() & DCObject::SHOW_ON_OBJECT_TOOLTIP))
                     return;
                  item->fillLastValueSummaryMessage(msg, *fieldId);
                  *fieldId += DCObject::LAST_VALUE_RECORD_SIZE;
               });
}

// Uses fixed fields, VID_LIST_BASE for the records and VID_NUM_ITEMS for their number, so a
// message has room for one such summary.
uint32_t DataCollectionTarget::getDataCollectionSummary(OVCPMessage *msg, bool objectTooltipOnly, bool overviewOnly,
                                                        bool includeNoValueObjects, uint32_t userId)
{
   SummaryTests tests{objectTooltipOnly, overviewOnly, includeNoValueObjects, userId};
   uint32_t count = 0;
   ForEachItem(*this,
               [&](const std::shared_ptr<DCObject> &item)
               {
                  if (!IsSummarized(*item, tests))
                     return;
                  item->fillLastValueSummaryMessage(msg, VID_LIST_BASE + DCObject::LAST_VALUE_RECORD_SIZE * count);
                  count++;
               });
   msg->setField(VID_NUM_ITEMS, count);
   return RCC_SUCCESS;
}

uint32_t DataCollectionTarget::getDataCollectionSummary(json_t *values, bool objectTooltipOnly, bool overviewOnly,
                                                        bool includeNoValueObjects, uint32_t userId, std::function<bool(DCObject *)> filter)
{
   SummaryTests tests{objectTooltipOnly, overviewOnly, includeNoValueObjects, userId};
   ForEachItem(*this,
               [&](const std::shared_ptr<DCObject> &item)
               {
                  // An empty filter accepts everything; testing it first matters, since calling an
                  // empty std::function throws. The filter runs under the item list's read lock.
                  if (IsSummarized(*item, tests) && (!filter || filter(item.get())))
                     json_array_append_new(values, item->lastValueToJSON());
               });
   return RCC_SUCCESS;
}

// Streams each item as its own object straight into the writer instead of building a tree. Opening
// and closing the surrounding array is up to the caller.
void DataCollectionTarget::writeDataCollectionSummary(JsonTextWriter &values, bool objectTooltipOnly, bool overviewOnly,
                                                      bool includeNoValueObjects, uint32_t userId)
{
   SummaryTests tests{objectTooltipOnly, overviewOnly, includeNoValueObjects, userId};
   ForEachItem(*this,
               [&](const std::shared_ptr<DCObject> &item)
               {
                  if (!IsSummarized(*item, tests))
                     return;
                  values.beginObject();
                  item->writeLastValue(values);
                  values.endObject();
               });
}

// Adds to the result without clearing it, so one array can gather matches from several targets.
// Access is tested before the query, so items the user may not see are not matched at all.
void DataCollectionTarget::findDcis(const SearchQuery &query, uint32_t userId, SharedObjectArray<DCObject> *result)
{
   ForEachItem(*this,
               [&](const std::shared_ptr<DCObject> &item)
               {
                  if (item->hasAccess(userId) && query.match(*item))
                     result->add(item);
               });
}
