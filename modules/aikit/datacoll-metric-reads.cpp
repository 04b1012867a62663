// What the assistant reads of metrics: the whole configuration of one
// item, and the last values of an object's items, optionally narrowed to
// those whose name or description holds a text.
#include "datacoll-functions.h"

#include "aikit.h"

#include <ovjson.h>
#include <ovcore-datacoll-error.h>
#include <ovcore-objects-access-rights.h>

#include <ovsrv-dci-types.h>
#include <ovtext.h>

#include <algorithm>
#include <functional>

namespace
{
// An absent member in the answer therefore means that the text is empty. The reference made by
// json_string_w passes to the object, so nothing has to be released here.
void SetTextUnlessEmpty(json_t *json, const char *member, const SharedString &text)
{
   if (!text.isEmpty())
      json_object_set_new(json, member, json_string_w(text.cstr()));
}

// Used for settings where 0 carries no information for the reader: an SNMP port of 0 adds no
// member, while 1161 is written as 1161.
void SetIntegerUnlessZero(json_t *json, const char *member, int64_t value)
{
   if (value != 0)
      json_object_set_new(json, member, json_integer(value));
}

// The result is text or a number depending on the schedule type, so a reader of "pollingInterval"
// must accept both: "default" for the server-wide setting, otherwise a JSON integer.
json_t *PollingIntervalJson(const DCObject &dci)
{
   switch (dci.getPollingScheduleType())
   {
   case DCI_SCHEDULE_DEFAULT:
      return json_string("default");
   case DCI_SCHEDULE_CUSTOM:
      // The lower bound of 1 keeps a custom interval that evaluates to 0 or less from being
      // reported as such; 0 becomes 1 and 300 stays 300.
      return json_integer(std::max(dci.getEffectivePollingInterval(), 1));
   default:
      return json_integer(DCObject::m_defaultPollingInterval);
   }
}

// A custom time is reported as its own number, at least 1. An item on the default type gets the
// server-wide number itself, not the word "default" that the polling interval uses.
json_t *RetentionTimeJson(const DCObject &dci)
{
   int type = dci.getRetentionType();
   if (type == DCI_RETENTION_CUSTOM)
      return json_integer(std::max(dci.getEffectiveRetentionTime(), 1));
   // Both conditions are needed for the word "none"; the item's type alone does not produce it.
   if ((type == DCI_RETENTION_NONE) && (DCObject::m_defaultRetentionTime == 0))
      return json_string("none");
   return json_integer(DCObject::m_defaultRetentionTime);
}

// Every status other than active and disabled falls into the last name. StatusOfName, which reads
// the status for changes, takes only the first two names, so "notSupported" can be read but not
// set.
const char *StatusName(int status)
{
   switch (status)
   {
   case ITEM_STATUS_ACTIVE:
      return "active";
   case ITEM_STATUS_DISABLED:
      return "disabled";
   default:
      return "notSupported";
   }
}

// All the listed flags are written, false ones included, so the reader sees the full set of names.
// A word with only STORE_CHANGES_ONLY set gives "storeChangesOnly": true and false for the rest.
// The anomaly detection bits are kept out of this table and reported by name in AddItemDetails.
json_t *FlagsJson(uint32_t flags)
{
   static const struct
   {
      const char *name;
      uint32_t bit;
   } members[] = {{"showOnObjectTooltip", DCObject::SHOW_ON_OBJECT_TOOLTIP}, {"showInObjectOverview", DCObject::SHOW_IN_OBJECT_OVERVIEW},
                  {"aggregateOnCluster", DCObject::AGGREGATE_ON_CLUSTER},    {"calculateNodeStatus", DCObject::CALCULATE_NODE_STATUS},
                  {"aggregateWithErrors", DCObject::AGGREGATE_WITH_ERRORS},  {"storeChangesOnly", DCObject::STORE_CHANGES_ONLY},
                  {"unsupportedAsError", DCObject::UNSUPPORTED_AS_ERROR},    {"hideOnLastValuesPage", DCObject::HIDE_ON_LAST_VALUES_PAGE}};
   json_t *json = json_object();
   for (const auto &member : members)
      json_object_set_new(json, member.name, json_boolean((flags & member.bit) != 0));
   return json;
}

// Folds two independent bits into one name: both set gives "both", one set gives that one's name,
// neither gives "none".
const char *AnomalyDetectionName(uint32_t flags)
{
   bool iforest = (flags & DCObject::ANOMALY_DETECTION_IFOREST) != 0;
   bool ai = (flags & DCObject::ANOMALY_DETECTION_AI) != 0;
   return (iforest && ai) ? "both" : (iforest ? "iforest" : (ai ? "ai" : "none"));
}

// A code that the table does not hold is reported as "unknown" instead of failing the whole
// answer.
json_t *NameOfCode(int code, const CodeLookupElement *table)
{
   return json_string_w(CodeToText(code, table, L"unknown"));
}

// Holds what tables and single-value items share, so it uses nothing beyond DCObject. Optional
// settings are left out when unset, which keeps the answer short; members such as "id", "status"
// and "flags" are written for any metric.
void AddCommonDetails(json_t *json, const DCObject &dci)
{
   json_object_set_new(json, "id", json_integer(dci.getId()));
   json_object_set_new(json, "name", json_string_w(dci.getName().cstr()));
   json_object_set_new(json, "description", json_string_w(dci.getDescription().cstr()));
   json_object_set_new(json, "type", json_string((dci.getType() == DCO_TYPE_TABLE) ? "table" : "item"));
   json_object_set_new(json, "origin", NameOfCode(dci.getOrigin(), g_dciOriginNames));
   json_object_set_new(json, "status", json_string(StatusName(dci.getStatus())));
   json_object_set_new(json, "pollingInterval", PollingIntervalJson(dci));
   json_object_set_new(json, "retentionTime", RetentionTimeJson(dci));
   SetTextUnlessEmpty(json, "comments", dci.getComments());
   SetTextUnlessEmpty(json, "userTag", dci.getUserTag());
   SetTextUnlessEmpty(json, "systemTag", dci.getSystemTag());
   SetIntegerUnlessZero(json, "sourceNode", dci.getSourceNode());
   SetIntegerUnlessZero(json, "snmpPort", dci.getSnmpPort());
   SetTextUnlessEmpty(json, "transformationScript", dci.getTransformationScriptSource());
   // The two template ids are written together or not at all, because the item id has meaning only
   // within its template.
   if (dci.getTemplateId() != 0)
   {
      json_object_set_new(json, "templateId", json_integer(dci.getTemplateId()));
      json_object_set_new(json, "templateItemId", json_integer(dci.getTemplateItemId()));
   }
   SetIntegerUnlessZero(json, "relatedObject", dci.getRelatedObject());
   int method = dci.getInstanceDiscoveryMethod();
   if (method != IDM_NONE)
   {
      json_object_set_new(json, "instanceDiscoveryMethod", json_integer(method));
      SetTextUnlessEmpty(json, "instanceDiscoveryData", dci.getInstanceDiscoveryData());
   }
   json_object_set_new(json, "flags", FlagsJson(dci.getFlags()));
   // A zero time means that there is none to report, so the member is omitted; the same holds for
   // the value timestamp below.
   if (dci.getLastPollTime() != 0)
      json_object_set_new(json, "lastPollTime", json_timestamp_ms_or_null(dci.getLastPollTime()));
   if (dci.getLastValueTimestamp() != 0)
      json_object_set_new(json, "lastValueTimestamp", json_timestamp_ms_or_null(dci.getLastValueTimestamp()));
   json_object_set_new(json, "errorCount", json_integer(dci.getErrorCount()));
   json_object_set_new(json, "lastCollectionError", json_string_w(GetDataCollectionErrorName(dci.getLastCollectionError())));
}

// These properties exist on DCItem and not on the shared base, so the caller must have checked the
// type before the cast that leads here.
void AddItemDetails(json_t *json, const DCItem &item)
{
   json_object_set_new(json, "dataType", NameOfCode(item.getDataType(), g_dciDataTypeNames));
   json_object_set_new(json, "deltaCalculation", NameOfCode(item.getDeltaCalculation(), g_dciDeltaCalculationNames));
   json_object_set_new(json, "sampleCount", json_integer(item.getSampleCount()));
   SetIntegerUnlessZero(json, "multiplier", item.getMultiplier());
   SetTextUnlessEmpty(json, "unitName", item.getUnitName());
   // An interval of 1 or less saves every sample, so only a larger one is worth reporting.
   if (item.getSampleSaveInterval() > 1)
      json_object_set_new(json, "sampleSaveInterval", json_integer(item.getSampleSaveInterval()));
   json_object_set_new(json, "anomalyDetection", json_string(AnomalyDetectionName(item.getFlags())));
   // The thresholds are counted by visiting them; the counter is captured by reference so that the
   // increments reach this variable.
   int thresholdCount = 0;
   item.forEachThreshold([&thresholdCount](const Threshold &) { thresholdCount++; });
   json_object_set_new(json, "thresholdCount", json_integer(thresholdCount));
}
} // namespace

// Needs the right to read the collection configuration as well as the object, since scripts and
// tags are part of the answer. No right to modify is asked for, and table metrics are accepted
// too.
std::string F_GetMetricDetails(json_t *arguments, uint32_t userId)
{
   MetricScope scope;
   std::string failure = OpenMetric(arguments, userId, {READ_CONFIGURATION, false, false}, &scope);
   if (!failure.empty())
      return failure;
   json_t *json = json_object();
   AddCommonDetails(json, *scope.dci);
   // This test is what makes the static_cast valid; a table gets only the common details.
   if (scope.dci->getType() == DCO_TYPE_ITEM)
      AddItemDetails(json, static_cast<const DCItem &>(*scope.dci));
   return JsonResult(json);
}

// Plain read access to the object is enough here, because last values are reported and not the
// configuration. The user id is handed on to the summary as well.
std::string F_GetMetrics(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<DataCollectionTarget> target;
   std::string failure = OpenCollectionTarget(arguments, userId, OBJECT_ACCESS_READ, false, &target);
   if (!failure.empty())
      return failure;
   // Stays empty when "filter" is missing, no string or an empty string, and is then passed on
   // without a condition.
   std::function<bool(DCObject *)> filter;
   json_t *filterArgument = json_object_get(arguments, "filter");
   if (json_is_string(filterArgument) && (*json_string_value(filterArgument) != 0))
   {
      String text(json_string_value(filterArgument));
      // The text is captured by value because the filter is called after this block has ended,
      // when a reference to the local string would dangle. A match in either the name or the
      // description is enough.
      filter = [text](DCObject *dci)
      { return (ov_wcsistr(dci->getName().cstr(), text) != nullptr) || (ov_wcsistr(dci->getDescription().cstr(), text) != nullptr); };
   }
   json_t *values = json_array();
   target->getDataCollectionSummary(values, false, false, true, userId, filter);
   return JsonResult(values);
}
