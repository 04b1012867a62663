// The assistant's view and changes of thresholds: those of one metric, all
// of an object's, and a threshold added, changed or removed. Every walk and
// change of a metric's threshold list runs under the item's own mutex (the
// recursive mutex DCObject::m_mutex), which the pollers hold while they
// check values against the same thresholds.
#include "datacoll-functions.h"

#include "aikit.h"

#include <ovcore-datacoll-table-threshold.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-access-rights.h>

#include <ovtext.h>

#include <cstdio>

namespace
{
// Sent when a function name has no code in g_dciThresholdFunctionNames. The names are listed so
// the model can correct its call, so a name added to that table belongs in this text and in the
// parameter descriptions too.
const char *const TEXT_INVALID_FUNCTION =
    "Invalid threshold function specified. Supported: last, average, sum, meanDeviation, absoluteDeviation, diff, error, script, anomaly";
const char *const TEXT_INVALID_OPERATION = "Invalid threshold operation specified. Supported: less, lessOrEqual, equal, greaterOrEqual, "
                                           "greater, notEqual, like, notLike, iLike, iNotLike";

// Returns a new reference, which the callers hand straight to json_object_set_new; that call takes
// it over, so nothing here needs a json_decref.
json_t *EventNameJson(uint32_t code)
{
   wchar_t name[MAX_EVENT_NAME];
   EventNameFromCode(code, name);
   return json_string_w(name);
}

// The format must hold exactly two %u, filled in the order of the arguments; the callers pass the
// threshold's ID first and the metric's second.
std::string FormatIds(const char *format, uint32_t first, uint32_t second)
{
   // The longest format in use, the one for a deleted threshold, needs at most 59 characters with
   // two ten-digit IDs. A longer format would be cut by snprintf and not overrun the buffer.
   char text[128];
   snprintf(text, sizeof(text), format, first, second);
   return text;
}

// Function and operation from their names into the description; false,
// with the failure text, for a name the tables do not know. Without
// defaults only the names given are taken.
bool AddThresholdCodes(json_t *arguments, json_t *description, bool withDefaults, std::string *failure)
{
   // An edit passes withDefaults as false, so a function that is missing or not a string is
   // skipped and the threshold keeps its own. An add passes true and gets "last" through the name
   // lookup.
   if (withDefaults || json_is_string(json_object_get(arguments, "function")))
   {
      int function = CodeOfNameArgument(arguments, "function", g_dciThresholdFunctionNames, L"last");
      if (function == -1)
      {
         *failure = Refusal(TEXT_INVALID_FUNCTION);
         return false;
      }
      json_object_set_new(description, "function", json_integer(function));
   }
   // A refusal here can leave "function" already stored in the description. That does no harm,
   // because both callers drop the whole description when they get false.
   if (withDefaults || json_is_string(json_object_get(arguments, "operation")))
   {
      int operation = CodeOfNameArgument(arguments, "operation", g_dciThresholdOperationNames, L"greaterOrEqual");
      if (operation == -1)
      {
         *failure = Refusal(TEXT_INVALID_OPERATION);
         return false;
      }
      // The member changes its name on the way: the model's "operation" becomes "condition" in the
      // description, and the value becomes the numeric code.
      json_object_set_new(description, "condition", json_integer(operation));
   }
   return true;
}

// Copies the listed members that are JSON strings and skips the rest, so a number or null counts
// as not given. Empty text is copied, which is how an edit can pass on an empty script to remove
// the current one.
void CopyTextArguments(json_t *arguments, json_t *description, std::initializer_list<const char *> members)
{
   for (const char *member : members)
   {
      json_t *value = json_object_get(arguments, member);
      if (json_is_string(value))
         json_object_set_new(description, member, json_string(json_string_value(value)));
   }
}

// The integer and boolean changes of "edit-threshold", each read with the
// threshold's current value as default.
void AddThresholdSettings(json_t *arguments, json_t *description, const Threshold &current)
{
   // Pairs each member with the value the threshold has now, so one loop serves all three. A
   // further integer setting needs a row here and an entry in EditThresholdParameters.
   const struct
   {
      const char *member;
      int64_t current;
   } integers[] = {{"sampleCount", current.getSampleCount()},
                   {"deactivationSampleCount", current.getDeactivationSampleCount()},
                   {"repeatInterval", current.getRepeatInterval()}};
   for (const auto &setting : integers)
   {
      // The presence test keeps untouched settings out of the description. With {"sampleCount": 5}
      // that member alone is written, while deactivationSampleCount and repeatInterval stay
      // absent; writing them all would make F_EditThreshold's check for an empty description
      // useless.
      if (json_object_get(arguments, setting.member) != nullptr)
         json_object_set_new(description, setting.member, json_integer(GetJsonIntegerArgument(arguments, setting.member, setting.current)));
   }
   const struct
   {
      const char *member;
      bool current;
   } flags[] = {{"regenerateOnValueChange", current.isRegenerateOnValueChange()}, {"disabled", current.isDisabled()}};
   for (const auto &setting : flags)
   {
      if (json_object_get(arguments, setting.member) != nullptr)
         json_object_set_new(description, setting.member, json_boolean(GetJsonBooleanArgument(arguments, setting.member, setting.current)));
   }
}

// The threshold a function on one threshold names, with its metric.
struct ThresholdScope
{
   // Keeps the metric alive for as long as the scope exists, which the raw pointer below depends
   // on.
   MetricScope metric;
   // Borrowed from metric.dci and not owned. It stays null until OpenThreshold succeeds, so use it
   // only after an empty failure text.
   DCItem *item = nullptr;
   // 0 stands for no ID given, and OpenThreshold refuses it.
   uint32_t thresholdId = 0;
};

// "metric" must be there before "thresholdId" is read, then the common
// checks follow.
std::string OpenThreshold(json_t *arguments, uint32_t userId, ThresholdScope *scope)
{
   // Tested for presence only; OpenMetric gets the arguments and finds the metric itself. Checking
   // here first means that a call lacking both metric and thresholdId is told about the metric.
   const char *metric = MetricReference(arguments);
   if (metric == nullptr)
      return Refusal(AI_METRIC_REFERENCE_MISSING);
   scope->thresholdId = GetJsonIdArgument(arguments, "thresholdId");
   if (scope->thresholdId == 0)
      return Refusal("Threshold ID must be provided");
   // The same access triple as in F_AddThreshold, so adding, editing and deleting pass identical
   // checks. F_GetThresholds, which changes nothing, passes READ_CONFIGURATION and false in the
   // first two places.
   std::string failure = OpenMetric(arguments, userId, {OBJECT_ACCESS_READ, true, true}, &scope->metric);
   if (failure.empty())
      scope->item = static_cast<DCItem *>(scope->metric.dci.get());
   return failure;
}

// Appends to the caller's list, so one array can gather the thresholds of many metrics. Each entry
// repeats the metric's ID, name and type, because the flat list has no other link from a threshold
// to its metric.
void AddItemThresholds(json_t *list, const DCItem &item)
{
   // The callback runs with the item's mutex held, so pollers checking this item wait for it. Keep
   // it to building JSON and leave out anything slow or blocking.
   item.forEachThreshold(
       [&](const Threshold &threshold)
       {
          json_t *entry = json_object();
          json_object_set_new(entry, "dciId", json_integer(item.getId()));
          json_object_set_new(entry, "dciName", json_string_w(item.getName().cstr()));
          json_object_set_new(entry, "dciType", json_string("item"));
          json_object_set_new(entry, "thresholdId", json_integer(threshold.getId()));
          json_object_set_new(entry, "condition", json_string_w(threshold.getTextualDefinition().cstr()));
          // Written for disabled thresholds alone; a missing member means the threshold is active.
          if (threshold.isDisabled())
             json_object_set_new(entry, "disabled", json_true());
          json_object_set_new(entry, "activationEvent", EventNameJson(threshold.getEventCode()));
          json_object_set_new(entry, "deactivationEvent", EventNameJson(threshold.getRearmEventCode()));
          json_array_append_new(list, entry);
       });
}

// Table thresholds are read one copy at a time, each under the table's mutex.
void AddTableThresholds(json_t *list, const DCTable &table)
{
   // IDs are collected first and the thresholds fetched one by one, so the table is not locked for
   // the whole walk and other threads may change the list between two steps.
   IntegerArray<uint32_t> ids;
   table.getThresholdIdList(&ids);
   for (int i = 0; i < ids.size(); i++)
   {
      std::unique_ptr<DCTableThreshold> threshold = table.getThresholdCopy(ids.get(i));
      // A threshold deleted after its ID was listed yields no copy. It is left out, and the walk
      // goes on with the next ID.
      if (threshold == nullptr)
         continue;
      json_t *entry = json_object();
      json_object_set_new(entry, "dciId", json_integer(table.getId()));
      json_object_set_new(entry, "dciName", json_string_w(table.getName().cstr()));
      json_object_set_new(entry, "dciType", json_string("table"));
      json_object_set_new(entry, "thresholdId", json_integer(threshold->getId()));
      json_object_set_new(entry, "condition", json_string_w(threshold->getConditionAsText().cstr()));
      json_object_set_new(entry, "activationEvent", EventNameJson(threshold->getActivationEvent()));
      json_object_set_new(entry, "deactivationEvent", EventNameJson(threshold->getDeactivationEvent()));
      json_array_append_new(list, entry);
   }
}
} // namespace

// Gives the full configuration of each threshold, where F_GetObjectThresholds gives a short entry
// with the condition as text. A metric without thresholds results in an empty array and not in a
// refusal.
std::string F_GetThresholds(json_t *arguments, uint32_t userId)
{
   MetricScope scope;
   std::string failure = OpenMetric(arguments, userId, {READ_CONFIGURATION, false, true}, &scope);
   if (!failure.empty())
      return failure;
   json_t *list = json_array();
   // The cast is unchecked, so it relies on OpenMetric having let through an item and not a table.
   static_cast<const DCItem &>(*scope.dci)
       .forEachThreshold(
           [list](const Threshold &threshold)
           {
              json_t *entry = threshold.toJson();
              // Adds the event names beside whatever toJson wrote, so the model can speak of
              // events by name without a second lookup.
              json_object_set_new(entry, "eventName", EventNameJson(threshold.getEventCode()));
              json_object_set_new(entry, "rearmEventName", EventNameJson(threshold.getRearmEventCode()));
              json_array_append_new(list, entry);
           });
   return JsonResult(list);
}

// Covers items and tables alike, unlike the functions on one metric, which work on a DCItem. Both
// helpers append to the same array, in the order the object lists its metrics.
std::string F_GetObjectThresholds(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<DataCollectionTarget> target;
   std::string failure = OpenCollectionTarget(arguments, userId, READ_CONFIGURATION, false, &target);
   if (!failure.empty())
      return failure;
   json_t *list = json_array();
   // The array comes from a call that is given the user's ID, and the unique_ptr frees it on
   // return. Its elements are shared pointers, so a metric removed from the object during the walk
   // stays valid until the array goes.
   std::unique_ptr<SharedObjectArray<DCObject>> items(target->getAllDCObjects(userId));
   for (int i = 0; i < items->size(); i++)
   {
      const DCObject *dci = items->get(i);
      // The type decides which static_cast is valid; objects of another type add nothing to the
      // list.
      if (dci->getType() == DCO_TYPE_ITEM)
         AddItemThresholds(list, static_cast<const DCItem &>(*dci));
      else if (dci->getType() == DCO_TYPE_TABLE)
         AddTableThresholds(list, static_cast<const DCTable &>(*dci));
   }
   return JsonResult(list);
}

// Checks the arguments, opens the metric, collects the settings in a JSON description and lets the
// item build the threshold from it. The metric is changed in that last step alone, so an earlier
// refusal leaves it as it was.
std::string F_AddThreshold(json_t *arguments, uint32_t userId)
{
   const char *metric = MetricReference(arguments);
   if (metric == nullptr)
      return Refusal(AI_METRIC_REFERENCE_MISSING);
   json_t *value = json_object_get(arguments, "value");
   // The value must arrive as non-empty text, whatever the metric's data type: "90" is accepted,
   // the JSON number 90 is refused.
   if (!json_is_string(value) || (*json_string_value(value) == 0))
      return Refusal("Threshold value must be provided");
   MetricScope scope;
   std::string failure = OpenMetric(arguments, userId, {OBJECT_ACCESS_READ, true, true}, &scope);
   if (!failure.empty())
      return failure;

   json_t *description = json_object();
   // Passes true so that a new threshold gets both codes even when the model names neither. On
   // failure the description is still owned here and has to be released before returning.
   if (!AddThresholdCodes(arguments, description, true, &failure))
   {
      json_decref(description);
      return failure;
   }
   json_object_set_new(description, "value", json_string(json_string_value(value)));
   json_object_set_new(description, "sampleCount", json_integer(GetJsonIntegerArgument(arguments, "sampleCount", 1)));
   json_object_set_new(description, "deactivationSampleCount",
                       json_integer(GetJsonIntegerArgument(arguments, "deactivationSampleCount", 1)));
   json_object_set_new(description, "repeatInterval", json_integer(GetJsonIntegerArgument(arguments, "repeatInterval", -1)));
   json_object_set_new(description, "regenerateOnValueChange",
                       json_boolean(GetJsonBooleanArgument(arguments, "regenerateOnValueChange", false)));
   CopyTextArguments(arguments, description, {"script"});
   json_object_set_new(description, "activationEvent",
                       json_string(GetJsonStringArgument(arguments, "activationEvent", "SYS_THRESHOLD_REACHED")));
   json_object_set_new(description, "deactivationEvent",
                       json_string(GetJsonStringArgument(arguments, "deactivationEvent", "SYS_THRESHOLD_REARMED")));

   auto item = static_cast<DCItem *>(scope.dci.get());
   uint32_t thresholdId = 0;
   // A null result means success, and thresholdId is read only then. Otherwise the text returned
   // is the reason, passed on to the model as a refusal.
   const char *refusal = item->addThresholdFromJson(description, &thresholdId);
   json_decref(description);
   if (refusal != nullptr)
      return Refusal(refusal);
   // Placed after the refusal check, so a rejected threshold does not mark the object's collection
   // as modified.
   MarkCollectionModified(*item);
   return FormatIds("Threshold with ID %u added to metric %u", thresholdId, item->getId());
}

std::string F_EditThreshold(json_t *arguments, uint32_t userId)
{
   ThresholdScope scope;
   std::string failure = OpenThreshold(arguments, userId, &scope);
   if (!failure.empty())
      return failure;
   // A copy supplies the defaults, so they can be read without holding the item's mutex. It also
   // shows at once whether the ID belongs to this metric.
   std::unique_ptr<Threshold> current = scope.item->getThresholdCopy(scope.thresholdId);
   if (current == nullptr)
      return Refusal(THRESHOLD_NOT_FOUND);

   json_t *description = json_object();
   if (!AddThresholdCodes(arguments, description, false, &failure))
   {
      json_decref(description);
      return failure;
   }
   // Members are collected only if given, and the three helper calls may run in any order because
   // each writes different members.
   CopyTextArguments(arguments, description, {"value"});
   AddThresholdSettings(arguments, description, *current);
   CopyTextArguments(arguments, description, {"script", "activationEvent", "deactivationEvent"});
   // Reached when the arguments held nothing usable beyond the target, for example object, metric
   // and thresholdId alone. Refusing tells the model so, where an update without content would be
   // reported as done.
   if (json_object_size(description) == 0)
   {
      json_decref(description);
      return Refusal("No threshold properties specified to change");
   }
   const char *refusal = scope.item->updateThresholdFromJson(scope.thresholdId, description);
   json_decref(description);
   if (refusal != nullptr)
      return Refusal(refusal);
   MarkCollectionModified(*scope.item);
   return FormatIds("Threshold with ID %u on metric %u updated", scope.thresholdId, scope.item->getId());
}

std::string F_DeleteThreshold(json_t *arguments, uint32_t userId)
{
   ThresholdScope scope;
   std::string failure = OpenThreshold(arguments, userId, &scope);
   if (!failure.empty())
      return failure;
   // No copy is fetched beforehand as in an edit; the result of the deletion itself tells whether
   // the ID existed, so finding and removing are one step.
   if (!scope.item->deleteThresholdById(scope.thresholdId))
      return Refusal(THRESHOLD_NOT_FOUND);
   // Must follow the removal, so that the cache size is worked out from the thresholds that
   // remain.
   scope.item->updateCacheSize(true);
   MarkCollectionModified(*scope.item);
   return FormatIds("Threshold with ID %u deleted from metric %u", scope.thresholdId, scope.item->getId());
}
