// Why an object has its status, as JSON for clients: the calculation algorithm and propagation, the
// children's statuses and thresholds, alarms and what modules contributed.
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-alarm-severity.h"
#include "ovcore-objects-netobj.h"
#include "status-algorithms.h"

#include <ovjson.h>
#include <ovsrvflags.h>

#include <cwchar>
#include <vector>

// Names the algorithm that is really in force: getStatusCalculation has already replaced
// CALC_DEFAULT with the server's default, so CALC_DEFAULT needs no case here and any other value
// reads "Unknown".
static const char *AlgorithmText(int algorithm)
{
   switch (algorithm)
   {
      case CALC_MOST_CRITICAL:
         return "Most Critical";
      case CALC_SINGLE_THRESHOLD:
         return "Single Threshold";
      case CALC_MULTIPLE_THRESHOLDS:
         return "Multiple Thresholds";
      default:
         return "Unknown";
   }
}

// Returns a new JSON string that the caller must own or hand on. Algorithms without a parameter
// return at once; the others format their parameter into the buffer first, so a shift of 1 reads
// "Relative (shift +1)" and a shift of -1 reads "Relative (shift -1)".
static json_t *PropagationText(const StatusPropagation &propagation)
{
   wchar_t text[256];
   switch (propagation.algorithm)
   {
      case PROPAGATE_DEFAULT:
         return json_string("Default");
      case PROPAGATE_UNCHANGED:
         return json_string("Unchanged");
      case PROPAGATE_FIXED:
         swprintf(text, 256, L"Fixed to %ls", StatusExplanationText(propagation.fixedStatus));
         break;
      case PROPAGATE_RELATIVE:
         swprintf(text, 256, L"Relative (shift %+d)", propagation.shift);
         break;
      // Serves PROPAGATE_TRANSLATED. ChildrenToJson drops rows whose algorithm lies outside the
      // known range, so stray values do not get here.
      default:
         swprintf(text, 256, L"Translated (%ls/%ls/%ls/%ls)", StatusExplanationText(propagation.translation[0]),
                  StatusExplanationText(propagation.translation[1]), StatusExplanationText(propagation.translation[2]),
                  StatusExplanationText(propagation.translation[3]));
         break;
   }
   return json_string_w(text);
}

// Writes a status twice, as a number for programs and as text for display. json_object_set_new
// takes over the new values, so nothing has to be released here.
static void SetStatus(json_t *json, const char *key, const char *textKey, int status)
{
   json_object_set_new(json, key, json_integer(status));
   json_object_set_new(json, textKey, json_string_w(StatusExplanationText(status)));
}

namespace
{
// One child's values as read in a single pass. The shared pointer keeps the child alive until
// ChildrenToJson asks for its id and name, after the list snapshot is gone.
struct ChildStatusRow
{
   std::shared_ptr<NObject> child;
   int status;
   StatusPropagation propagation;
   int propagatedStatus;
};
}

static json_t *ChildrenToJson(const std::vector<ChildStatusRow> &rows, int statusFromChildren)
{
   json_t *children = json_array();
   for (const ChildStatusRow &row : rows)
   {
      // Leaves out children with an unknown propagation algorithm or with a propagated status
      // outside normal to critical. The array can therefore be shorter than the child list.
      if (row.propagation.algorithm < PROPAGATE_DEFAULT || row.propagation.algorithm > PROPAGATE_TRANSLATED ||
          row.propagatedStatus < STATUS_NORMAL || row.propagatedStatus > STATUS_CRITICAL)
         continue;
      json_t *entry = json_object();
      json_object_set_new(entry, "objectId", json_integer(row.child->getId()));
      json_object_set_new(entry, "name", json_string_w(row.child->getName()));
      SetStatus(entry, "status", "statusText", row.status);
      SetStatus(entry, "propagatedStatus", "propagatedStatusText", row.propagatedStatus);
      json_object_set_new(entry, "propagation", PropagationText(row.propagation));
      // A child counts as a contributor when it passes up at least the resulting status. If the
      // children give minor, a child passing up major is marked true and one passing up warning is
      // marked false.
      json_object_set_new(entry, "contributor", json_boolean(row.propagatedStatus >= statusFromChildren));
      json_array_append_new(children, entry);
   }
   return children;
}

static json_t *ThresholdInfoToJson(const StatusCalculation &calculation, const ChildStatusCounts &counts)
{
   // Indexed by severity - 1, like calculation.thresholds: STATUS_WARNING takes entry 0 and
   // STATUS_CRITICAL entry 3. The order here must follow the order of the status values.
   static const char *severities[] = {"Warning", "Minor", "Major", "Critical"};
   json_t *thresholds = json_array();
   for (int severity = STATUS_WARNING; severity <= STATUS_CRITICAL; severity++)
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "severity", json_string(severities[severity - 1]));
      json_object_set_new(entry, "threshold", json_integer(calculation.thresholds[severity - 1]));
      json_object_set_new(entry, "count", json_integer(counts.atLeast(severity)));
      json_object_set_new(entry, "percentage", json_integer(counts.percentageAtLeast(severity)));
      json_array_append_new(thresholds, entry);
   }
   json_t *info = json_object();
   json_object_set_new(info, "totalChildren", json_integer(counts.counted()));
   // Hands the array over to info, so the caller has just one object to own.
   json_object_set_new(info, "thresholds", thresholds);
   return info;
}

// Asks the modules afresh and lists those with something to say; STATUS_UNKNOWN means no entry.
// During shutdown no module is called and the result is an empty array, so the "modules" key still
// holds an array.
static json_t *ModuleStatusesToJson(NetObj *object)
{
   json_t *modules = json_array();
   if (IsServerFlagSet(AF_SHUTDOWN))
      return modules;
   ForEachModuleEntry(&OVMODULE::pfCalculateObjectStatus, [object, modules](const OVMODULE &module, auto calculate)
                      {
                         int status = calculate(object);
                         if (status != STATUS_UNKNOWN)
                         {
                            json_t *entry = json_object();
                            json_object_set_new(entry, "name", json_string_w(module.name));
                            SetStatus(entry, "status", "statusText", status);
                            json_array_append_new(modules, entry);
                         }
                         // False keeps the walk going, so a critical answer does not hide later
                         // modules. mergeAlarmAndAdditionalStatus returns true at that point
                         // because it needs only the final status.
                         return false;
                      });
   return modules;
}

// Reports the stored status but works out the children's, alarm, additional and module parts anew.
// The parts can thus differ from the stored status if something changed after the last
// calculateCompoundStatus. The caller owns the returned object.
json_t *NetObj::buildStatusExplanation()
{
   json_t *explanation = json_object();
   json_object_set_new(explanation, "objectId", json_integer(id));
   json_object_set_new(explanation, "objectName", json_string_w(name));
   int status = getStatusUnlocked();
   SetStatus(explanation, "status", "statusText", status);
   // An unmanaged object's status is not calculated from anything, as calculateCompoundStatus also
   // stops there, so there are no factors to list.
   if (status == STATUS_UNMANAGED)
   {
      json_object_set_new(explanation, "unmanaged", json_true());
      return explanation;
   }

   StatusCalculation calculation = getStatusCalculation();
   json_object_set_new(explanation, "algorithm", json_string(AlgorithmText(calculation.algorithm)));

   std::vector<ChildStatusRow> rows;
   ChildStatusCounts counts;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      const NetObj &object = static_cast<const NetObj &>(*child);
      // Status and propagation settings are read once and kept in the row. Applying them to each
      // other below makes the reported status, rule and result agree, even if the child changes
      // meanwhile.
      ChildStatusRow row{child, object.getStatusUnlocked(), object.getStatusPropagation(), 0};
      row.propagatedStatus = row.propagation.apply(row.status);
      // Counts propagated statuses, not the children's own, just as countChildStatuses does for
      // the real calculation.
      counts.add(row.propagatedStatus);
      rows.push_back(row);
   }
   int statusFromChildren = StatusFromChildren(calculation, counts);
   json_object_set_new(explanation, "children", ChildrenToJson(rows, statusFromChildren));
   // Thresholds are explained only when the algorithm uses them and at least one child was
   // counted; otherwise the key is absent, and no percentage of zero children is asked for.
   if (calculation.usesThresholds() && counts.counted() > 0)
      json_object_set_new(explanation, "thresholdInfo", ThresholdInfoToJson(calculation, counts));
   SetStatus(explanation, "statusFromChildren", "statusFromChildrenText", statusFromChildren);

   // Unlike the real calculation, which skips later sources once the status is critical, each
   // source is queried here so that clients see them all.
   int alarmSeverity = GetObjectAlarmSeverity(id);
   SetStatus(explanation, "alarmSeverity", "alarmSeverityText", alarmSeverity);

   StringBuffer additionalExplanation;
   // A class that overrides this can put its reasons into the buffer. The base version leaves it
   // empty, and then the "additionalExplanation" key is omitted.
   int additionalStatus = getAdditionalMostCriticalStatus(&additionalExplanation);
   SetStatus(explanation, "additionalStatus", "additionalStatusText", additionalStatus);
   if (!additionalExplanation.isEmpty())
      json_object_set_new(explanation, "additionalExplanation", json_string_w(additionalExplanation.cstr()));

   json_object_set_new(explanation, "modules", ModuleStatusesToJson(this));
   json_object_set_new(explanation, "decidingFactor", json_string(DecidingStatusFactor(statusFromChildren, alarmSeverity, additionalStatus)));
   return explanation;
}
