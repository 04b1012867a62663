// The checks every data collection function runs before it works on an
// object or one of its metrics, in the order the assistant is told about
// them, and the readings of coded names and flags from arguments.
#include "datacoll-functions.h"

#include "aikit.h"

#include <ovcore-ai-functions.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-netobj.h>

#include <ovtext.h>

#include <strings.h>

// Finds the object or metric that a request names, refusing with a text for the model, and turns
// argument text into codes and flag bits. OpenMetric builds on OpenCollectionTarget, and both
// report through the returned string: empty means go on, anything else is the finished refusal to
// pass back. The flag and mode readers only compute values and leave storing them to the caller,
// while MarkCollectionModified marks the owner of a metric as changed.
const char *const TEXT_INVALID_ORIGIN =
    "Invalid origin specified. Supported: agent, snmp, script, ssh, push, websvc, driver, mqtt, modbus, "
    "internal, winperf, smclp, ethernetip, cloud, otlp, trafficobserver, netconf, computed";
const char *const TEXT_INVALID_DATA_TYPE =
    "Invalid data type specified. Supported: int32, uint32, int64, uint64, counter32, counter64, float, string";
const char *const TEXT_INVALID_DELTA = "Invalid delta calculation specified. Supported: none, simple, averagePerSecond, averagePerMinute";

// An empty string counts as no reference, so callers have just null to test for.
const char *MetricReference(json_t *arguments)
{
   const char *metric = GetJsonStringArgument(arguments, "metric");
   return ((metric != nullptr) && (*metric != 0)) ? metric : nullptr;
}

// Rights to read come before the class test, so a user without them is told "access denied" and
// not what kind of object it is. The right to modify is asked for on top of the read rights, not
// in their place. *target is written only on success.
std::string OpenCollectionTarget(json_t *arguments, uint32_t userId, uint64_t readRights, bool modify,
                                 std::shared_ptr<DataCollectionTarget> *target)
{
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "object", -1);
   if (object == nullptr)
      return Refusal(AI_OBJECT_NOT_FOUND);
   if (!object->checkAccessRights(userId, readRights))
      return Refusal(AI_ACCESS_DENIED);
   if (!object->isDataCollectionTarget())
      return Refusal(AI_NOT_DATA_COLLECTION_TARGET);
   if (modify && !object->checkAccessRights(userId, OBJECT_ACCESS_MODIFY))
      return Refusal(AI_ACCESS_DENIED);
   *target = std::static_pointer_cast<DataCollectionTarget>(object);
   return std::string();
}

// The metric reference is tested before any object is looked up. When a later step fails,
// scope->target may already be filled, so callers must go by the returned text and not by the
// members of the scope.
std::string OpenMetric(json_t *arguments, uint32_t userId, const MetricNeeds &needs, MetricScope *scope)
{
   const char *metric = MetricReference(arguments);
   if (metric == nullptr)
      return Refusal(AI_METRIC_REFERENCE_MISSING);
   std::string failure = OpenCollectionTarget(arguments, userId, needs.readRights, needs.modify, &scope->target);
   if (!failure.empty())
      return failure;
   scope->dci = FindDCObjectByNameOrId(*scope->target, metric, userId);
   if (scope->dci == nullptr)
      return Refusal(AI_METRIC_NOT_FOUND);
   // Asked for by functions that need one value per reading; other kinds of metric, such as
   // tables, are refused here.
   if (needs.singleValueOnly && (scope->dci->getType() != DCO_TYPE_ITEM))
      return Refusal(AI_NOT_DATA_COLLECTION_ITEM);
   return std::string();
}

// The default applies when the member is missing or is not a string. Text that the table does not
// know gives -1 and does not fall back to the default, so a misspelt name can be refused instead
// of being replaced unnoticed.
int CodeOfNameArgument(json_t *arguments, const char *member, const CodeLookupElement *table, const wchar_t *defaultName)
{
   json_t *value = json_object_get(arguments, member);
   return json_is_string(value) ? CodeFromText(String(json_string_value(value)), table, -1) : CodeFromText(defaultName, table, -1);
}

namespace
{
struct FlagArgument
{
   const char *name;
   uint32_t bit;
};

const FlagArgument FLAG_ARGUMENTS[] = {
    {"showOnObjectTooltip", DCObject::SHOW_ON_OBJECT_TOOLTIP},    {"showInObjectOverview", DCObject::SHOW_IN_OBJECT_OVERVIEW},
    {"calculateNodeStatus", DCObject::CALCULATE_NODE_STATUS},     {"storeChangesOnly", DCObject::STORE_CHANGES_ONLY},
    {"hideOnLastValuesPage", DCObject::HIDE_ON_LAST_VALUES_PAGE}, {"aggregateOnCluster", DCObject::AGGREGATE_ON_CLUSTER}};

// Only true sets the bit; any other value given clears it.
uint32_t SetFlagFromArgument(json_t *arguments, const char *name, uint32_t bit, uint32_t flags)
{
   json_t *value = json_object_get(arguments, name);
   if (value == nullptr)
      return flags;
   // With flags 5 and bit 1, true leaves 5 and false gives 4; the other bits are not touched.
   return json_is_true(value) ? (flags | bit) : (flags & ~bit);
}
} // namespace

uint32_t ApplyFlagArguments(json_t *arguments, uint32_t flags, bool withClusterAggregation)
{
   for (const FlagArgument &flag : FLAG_ARGUMENTS)
   {
      // Without cluster aggregation the argument is passed over, and the bit keeps whatever value
      // it had in the flags; it is not cleared.
      if (withClusterAggregation || (flag.bit != DCObject::AGGREGATE_ON_CLUSTER))
         flags = SetFlagFromArgument(arguments, flag.name, flag.bit, flags);
   }
   return flags;
}

// Success is told by the return value and not by the bits, because "none" is a valid mode that
// yields 0. For an unknown mode *bits is left as it was. The mode must not be null.
bool AnomalyDetectionBits(const char *mode, uint32_t *bits)
{
   static const struct
   {
      const char *name;
      uint32_t bits;
   } modes[] = {{"none", 0},
                {"iforest", DCObject::ANOMALY_DETECTION_IFOREST},
                {"ai", DCObject::ANOMALY_DETECTION_AI},
                {"both", DCObject::ANOMALY_DETECTION_IFOREST | DCObject::ANOMALY_DETECTION_AI}};
   for (const auto &m : modes)
   {
      if (strcasecmp(mode, m.name) == 0)
      {
         *bits = m.bits;
         return true;
      }
   }
   return false;
}

// The mark goes on the owner, which is why a const metric is enough. A metric that has no owner is
// passed over without an error.
void MarkCollectionModified(const DCObject &dci)
{
   std::shared_ptr<DataCollectionOwner> owner = dci.getOwner();
   if (owner != nullptr)
      owner->setModified(CHANGE_DATA_COLLECTION, true);
}
