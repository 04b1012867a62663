// The check a configuration document passes before anything of it is
// written: every event template, action and object it refers to exists on
// the server or in the document, and no event template or new action takes
// a name another holds. All checks run, so one pass reports every finding.
#include "config-action-names.h"
#include "config-event-names.h"
#include "ovcore-config-tools-import-flags.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-events-actions.h"
#include "ovcore-events-import.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions-config-import.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovuuid.h>

#include <jansson.h>

namespace
{
const wchar_t *const VALIDATE_LABEL = L"ValidateConfig()";
const wchar_t *const VALIDATE_RULES_LABEL = L"ValidateRules()";
const wchar_t *const VALIDATE_DCI_LABEL = L"ValidateDci()";

// The result is for more than log lines: DocumentEventNames hands it to ValidateEventNames as the
// event's name, so another placeholder would change what that check receives. Only a missing or
// non-string value gives the placeholder; an empty string stays empty.
String LabelOf(json_t *element, const char *key)
{
   json_t *value = json_object_get(element, key);
   return json_is_string(value) ? json_text_or_empty(value) : String(L"<unnamed>");
}

// A missing or non-string "guid" yields a default-constructed uuid instead of an error. The rule
// checks test for it with isNull() before they look anything up.
uuid GuidOf(json_t *element)
{
   const char *text = json_string_value(json_object_get(element, "guid"));
   return (text != nullptr) ? uuid::parseA(text) : uuid();
}

// Returns true only for a reference that is present and resolves nowhere. A missing, non-string or
// empty value counts as no reference and passes. In those cases *name is left untouched, so
// callers may use it only after true.
bool NamesUnknownEvent(json_t *element, const char *key, json_t *document, String *name)
{
   json_t *value = json_object_get(element, key);
   if (!json_is_string(value) || (json_string_length(value) == 0))
      return false;
   *name = json_text_or_empty(value);
   return !IsEventDefined(name->cstr(), document);
}

// An event needs a name only when its code lies outside 1 to 99999. An entry with code 500 and no
// name passes here, while one with code 100000, or with no code and so 0, is an error without a
// name. Like the other checks, it only ever sets *valid to false, so an earlier finding is never
// erased.
void ValidateEvents(json_t *document, ImportContext *context, bool *valid)
{
   size_t i;
   json_t *event;
   // With no "events" array the lookup gives null, which jansson treats as an array of size 0, so
   // a document without that section passes. The other loops over document sections rely on the
   // same behaviour.
   json_array_foreach(json_object_get(document, "events"), i, event)
   {
      if (!json_is_object(event))
         continue;
      context->log(IMPORT_LOG_INFO, VALIDATE_LABEL, L"Validating event \"%ls\"", LabelOf(event, "name").cstr());
      int64_t code = json_object_get_integer_or(event, "code", 0);
      if ((code >= 1) && (code <= 99999))
         continue;
      json_t *name = json_object_get(event, "name");
      if (!json_is_string(name) || (json_string_length(name) == 0))
      {
         context->log(IMPORT_LOG_ERROR, VALIDATE_LABEL, L"Mandatory attribute \"name\" missing for event template");
         *valid = false;
      }
   }
}

// The event templates as the import reads them (ImportJsonEvents).
std::vector<DocumentEventName> DocumentEventNames(json_t *document)
{
   std::vector<DocumentEventName> names;
   size_t i;
   json_t *event;
   json_array_foreach(json_object_get(document, "events"), i, event)
   {
      if (json_is_object(event))
         names.push_back({GuidOf(event), json_object_get_integer_or(event, "code", 0), LabelOf(event, "name")});
   }
   return names;
}

// The named actions as the import reads them (ImportAction).
std::vector<DocumentActionName> DocumentActionNames(json_t *document)
{
   std::vector<DocumentActionName> names;
   size_t i;
   json_t *action;
   json_array_foreach(json_object_get(document, "actions"), i, action)
   {
      String name = json_object_get_text(action, "name");
      // Nameless actions are left out, so the name check never sees them. ValidateRuleActions can
      // still find them through DocumentHoldsAction, which goes by GUID alone.
      if (json_is_object(action) && !name.isEmpty())
         names.push_back({uuid::parse(json_object_get_text(action, "guid").cstr()), name});
   }
   return names;
}

// Takes no import flags: a trap that refers to an unknown event fails the document even when
// IMPORT_SKIP_MISSING_EVENTS is set. A trap with no event reference passes.
void ValidateTraps(json_t *document, ImportContext *context, bool *valid)
{
   size_t i;
   json_t *trap;
   json_array_foreach(json_object_get(document, "traps"), i, trap)
   {
      if (!json_is_object(trap))
         continue;
      context->log(IMPORT_LOG_INFO, VALIDATE_LABEL, L"Validating SNMP trap definition \"%ls\"", LabelOf(trap, "description").cstr());
      String event;
      if (NamesUnknownEvent(trap, "event", document, &event))
      {
         context->log(IMPORT_LOG_ERROR, VALIDATE_LABEL, L"SNMP trap definition \"%ls\" refers to unknown event",
                      json_object_get_text(trap, "description").cstr());
         *valid = false;
      }
   }
}

// Used for items and table DCIs alike. Both event attributes of a threshold are tested
// independently, so one threshold can add two errors, and the loop goes on after a finding to
// report the rest.
bool ValidateDci(json_t *document, json_t *dci, const wchar_t *templateName, ImportContext *context)
{
   bool valid = true;
   String dciName = LabelOf(dci, "description");
   size_t i;
   json_t *threshold;
   json_array_foreach(json_object_get(dci, "thresholds"), i, threshold)
   {
      if (!json_is_object(threshold))
         continue;
      String event;
      if (NamesUnknownEvent(threshold, "activationEvent", document, &event))
      {
         context->log(IMPORT_LOG_ERROR, VALIDATE_DCI_LABEL,
                      L"Template \"%ls\" DCI \"%ls\" threshold %d attribute \"activationEvent\" refers to unknown event", templateName,
                      dciName.cstr(), static_cast<int>(i + 1));
         valid = false;
      }
      if (NamesUnknownEvent(threshold, "deactivationEvent", document, &event))
      {
         context->log(IMPORT_LOG_ERROR, VALIDATE_DCI_LABEL,
                      L"Template \"%ls\" DCI \"%ls\" threshold %d attribute \"deactivationEvent\" refers to unknown event", templateName,
                      dciName.cstr(), static_cast<int>(i + 1));
         valid = false;
      }
   }
   return valid;
}

// Table thresholds count matches only; an item's keep that many values.
bool ValidateSampleCounts(json_t *dci, const wchar_t *templateName, ImportContext *context)
{
   bool valid = true;
   size_t i;
   json_t *threshold;
   json_array_foreach(json_object_get(dci, "thresholds"), i, threshold)
   {
      if (!json_is_object(threshold) || JsonThresholdSampleCountInRange(threshold))
         continue;
      context->log(IMPORT_LOG_ERROR, VALIDATE_DCI_LABEL, L"Template \"%ls\" DCI \"%ls\" threshold %d sample count is outside 0 to %u",
                   templateName, LabelOf(dci, "description").cstr(), static_cast<int>(i + 1), MAX_THRESHOLD_SAMPLE_COUNT);
      valid = false;
   }
   return valid;
}

void ValidateTemplates(json_t *document, ImportContext *context, bool *valid)
{
   size_t i;
   json_t *element;
   json_array_foreach(json_object_get(document, "templates"), i, element)
   {
      if (!json_is_object(element))
         continue;
      String name = LabelOf(element, "name");
      context->log(IMPORT_LOG_INFO, VALIDATE_LABEL, L"Validating template \"%ls\"", name.cstr());
      json_t *dataCollection = json_object_get(element, "dataCollection");
      if (!json_is_object(dataCollection))
         continue;
      // Both lists go through the event check, but only "dcis" entries go on to the sample counts.
      // The two conditions are separate statements on purpose: joined with a short-circuit
      // operator, a DCI with an unknown event would hide its sample count errors.
      for (const char *kind : {"dcis", "dcTables"})
      {
         size_t j;
         json_t *dci;
         json_array_foreach(json_object_get(dataCollection, kind), j, dci)
         {
            if (json_is_object(dci) && !ValidateDci(document, dci, name.cstr(), context))
               *valid = false;
            if (json_is_object(dci) && !strcmp(kind, "dcis") && !ValidateSampleCounts(dci, name.cstr(), context))
               *valid = false;
         }
      }
   }
}

// Callers must pass a non-null GUID. GuidOf gives actions without a "guid" the empty uuid, so an
// empty argument could match one of them; ValidateRuleActions tests isNull() first.
bool DocumentHoldsAction(json_t *document, const uuid &guid)
{
   size_t i;
   json_t *action;
   json_array_foreach(json_object_get(document, "actions"), i, action)
   {
      if (json_is_object(action) && (GuidOf(action) == guid))
         return true;
   }
   return false;
}

void ValidateRuleEvents(json_t *document, json_t *rule, const wchar_t *label, uint32_t flags, ImportContext *context, bool *valid)
{
   size_t i;
   json_t *event;
   json_array_foreach(json_object_get(rule, "events"), i, event)
   {
      String name;
      if (!json_is_object(event) || !NamesUnknownEvent(event, "name", document, &name))
         continue;
      // The flag turns the finding into a warning and leaves *valid alone, so a rule naming a
      // missing event passes with the flag and fails without it.
      if (flags & IMPORT_SKIP_MISSING_EVENTS)
      {
         context->log(IMPORT_LOG_WARNING, VALIDATE_RULES_LABEL,
                      L"Event processing policy rule \"%ls\" references event template \"%ls\" that does not exist - event will be skipped",
                      label, name.cstr());
         continue;
      }
      context->log(IMPORT_LOG_ERROR, VALIDATE_RULES_LABEL, L"Event processing policy rule \"%ls\" references event template \"%ls\" that does not exist",
                   label, name.cstr());
      *valid = false;
   }
}

void ValidateRuleActions(json_t *document, json_t *rule, const wchar_t *label, uint32_t flags, ImportContext *context, bool *valid)
{
   size_t i;
   json_t *action;
   json_array_foreach(json_object_get(rule, "actions"), i, action)
   {
      if (!json_is_object(action))
         continue;
      uuid guid = GuidOf(action);
      // The GUID is tried first, on the server and then in the document; the numeric id is the
      // fallback and is looked up on the server only. An action with an unknown GUID but id 17 is
      // accepted if 17 is a valid action id on this server. Id 0 means that no id was given.
      if (!guid.isNull() && ((FindActionByGUID(guid) != 0) || DocumentHoldsAction(document, guid)))
         continue;
      uint32_t id = static_cast<uint32_t>(json_object_get_integer_or(action, "id", 0));
      if ((id != 0) && IsValidActionId(id))
         continue;
      String guidText = ImportLogGuid(guid);
      if (flags & IMPORT_SKIP_MISSING_ACTIONS)
      {
         context->log(IMPORT_LOG_WARNING, VALIDATE_RULES_LABEL,
                      L"Event processing policy rule \"%ls\" references action that does not exist (GUID=%ls, ID=%u) - action will be skipped",
                      label, guidText.cstr(), id);
         continue;
      }
      context->log(IMPORT_LOG_ERROR, VALIDATE_RULES_LABEL, L"Event processing policy rule \"%ls\" references action that does not exist (GUID=%ls, ID=%u)",
                   label, guidText.cstr(), id);
      *valid = false;
   }
}

// There is no valid parameter because a missing source object is only a warning and never fails
// the document. Entries without a GUID are passed over in silence, and the lookup covers the
// server's objects only. The kind and skipped arguments fill the message, so one function serves
// both sources and exclusions.
void ValidateRuleSources(json_t *rule, const char *key, const wchar_t *label, const wchar_t *kind, const wchar_t *skipped,
                         ImportContext *context)
{
   size_t i;
   json_t *source;
   json_array_foreach(json_object_get(rule, key), i, source)
   {
      if (!json_is_object(source))
         continue;
      uuid guid = GuidOf(source);
      if (guid.isNull() || (FindObjectByGUID(guid) != nullptr))
         continue;
      context->log(IMPORT_LOG_WARNING, VALIDATE_RULES_LABEL,
                   L"Event processing policy rule \"%ls\" references %ls object \"%ls\" (GUID=%ls) that does not exist - %ls will be skipped", label,
                   kind, json_object_get_text(source, "name").cstr(), guid.toString().cstr(), skipped);
   }
}

void ValidateRules(json_t *document, uint32_t flags, ImportContext *context, bool *valid)
{
   size_t i;
   json_t *rule;
   json_array_foreach(json_object_get(document, "rules"), i, rule)
   {
      if (!json_is_object(rule))
         continue;
      // Rules are named by GUID text in the log. The String has to outlive the four calls below,
      // which receive a pointer into it.
      String label = GuidOf(rule).toString();
      ValidateRuleEvents(document, rule, label.cstr(), flags, context, valid);
      ValidateRuleActions(document, rule, label.cstr(), flags, context, valid);
      ValidateRuleSources(rule, "sources", label.cstr(), L"source", L"source", context);
      ValidateRuleSources(rule, "sourceExclusions", label.cstr(), L"source exclusion", L"source exclusion", context);
   }
}
} // namespace

// Looks among the server's templates first, then in the document, where names compare without
// regard to case: a reference to "sys_up" is met by a document event "SYS_UP". A null name is
// never defined. Entries that are not objects need no test of their own, since jansson returns
// null for a lookup in them.
bool IsEventDefined(const wchar_t *name, json_t *document)
{
   if (name == nullptr)
      return false;
   if (FindEventTemplate(name) != nullptr)
      return true;
   size_t i;
   json_t *event;
   json_array_foreach(json_object_get(document, "events"), i, event)
   {
      json_t *eventName = json_object_get(event, "name");
      if (json_is_string(eventName) && !wcscasecmp(json_text_or_empty(eventName).cstr(), name))
         return true;
   }
   return false;
}

// No check returns early or depends on another's verdict, so a bad event name does not keep trap,
// template or rule findings out of the log. The flags reach the name checks and the rules, but not
// the trap and template checks. Nothing here changes the document; the caller gets true only if no
// check failed.
bool ValidateConfig(json_t *document, uint32_t flags, ImportContext *context)
{
   ovlog_debug_tag(L"import", 4, L"ValidateConfig() called, flags = 0x%04X", flags);
   bool valid = true;
   bool rulesValid = true;
   ValidateEvents(document, context, &valid);
   if (!ValidateEventNames(DocumentEventNames(document), flags, context))
      valid = false;
   if (!ValidateActionNames(DocumentActionNames(document), flags, context))
      valid = false;
   ValidateTraps(document, context, &valid);
   ValidateTemplates(document, context, &valid);
   ValidateRules(document, flags, context, &rulesValid);
   // Rule findings are gathered in their own variable and count as much as the others: either one
   // being false fails the document.
   bool passed = valid && rulesValid;
   context->log(IMPORT_LOG_INFO, VALIDATE_LABEL, L"Validation %ls", passed ? L"successfully finished" : L"failed");
   if (!passed)
      context->log(IMPORT_LOG_ERROR, VALIDATE_LABEL, L"Configuration validation failed");
   return passed;
}
