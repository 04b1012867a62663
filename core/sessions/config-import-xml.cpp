// The legacy XML configuration import: the same checks and steps as the
// JSON form over the configuration tree, with scripts of the old syntax
// converted unless the document says "/ovslVersionV5". This form carries no
// chains, mapping tables, NETCONF queries or log parser sections.
#include "config-action-names.h"
#include "config-event-names.h"
#include "config-import-steps.h"
#include "ovcore-business-asset-schema-transfer.h"
#include "ovcore-config-tools-import-flags.h"
#include "ovcore-config-tools-object-tool-transfer.h"
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-dc-services-websvc.h"
#include "ovcore-events-actions.h"
#include "ovcore-events-import.h"
#include "ovcore-events-policy.h"
#include "ovcore-events-rule.h"
#include "ovcore-events-script-import.h"
#include "ovcore-events-templates.h"
#include "ovcore-sessions-config-import.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovuuid.h>

#include <memory>

namespace
{
const wchar_t *const LEGACY_LABEL = L"ImportConfig()";
const wchar_t *const LEGACY_VALIDATE_LABEL = L"ValidateConfig()";

using Items = std::unique_ptr<ObjectArray<ConfigEntry>>;

// A missing section gives an empty array, never null, so the callers loop over the result without
// a check.
Items ItemsOf(const ConfigEntry *section, const wchar_t *mask)
{
   return (section != nullptr) ? section->getSubEntries(mask) : std::make_unique<ObjectArray<ConfigEntry>>();
}

// A missing guid entry gives the null GUID, which callers must tell apart from a real one before
// comparing.
uuid GuidOf(const ConfigEntry &entry)
{
   const wchar_t *text = entry.getSubEntryValue(L"guid");
   return (text != nullptr) ? uuid::parse(text) : uuid();
}

// Accepts an event that the server has or that the document itself brings, since events are
// imported ahead of everything that refers to them. The comparison with the document's names
// ignores case, so "Link_Down" matches "LINK_DOWN".
bool IsXmlEventDefined(const wchar_t *name, const Config &config)
{
   if (name == nullptr)
      return false;
   if (FindEventTemplate(name) != nullptr)
      return true;
   Items events = ItemsOf(config.getEntry(L"/events"), L"event#*");
   for (int i = 0; i < events->size(); i++)
   {
      if (!wcscasecmp(events->get(i)->getSubEntryValue(L"name", 0, L"<unnamed>"), name))
         return true;
   }
   return false;
}

// Goes through all events after an error too, so that one run logs all the problems. The flag is
// only ever set to false here; ValidateConfig starts it as true and shares it among the checks.
void ValidateXmlEvents(const Config &config, ImportContext *context, bool *valid)
{
   Items events = ItemsOf(config.getEntry(L"/events"), L"event#*");
   for (int i = 0; i < events->size(); i++)
   {
      const ConfigEntry *event = events->get(i);
      context->log(IMPORT_LOG_INFO, LEGACY_VALIDATE_LABEL, L"Validating event \"%ls\"", event->getSubEntryValue(L"name", 0, L"<unnamed>"));
      uint32_t code = event->getSubEntryValueAsUInt(L"code");
      // Only an event without a name is refused here, and only with a code outside 1 to 99999: a
      // nameless event with code 0 or 100000 fails, a named one with the same code passes.
      if (((code < 1) || (code > 99999)) && (event->findEntry(L"name") == nullptr))
      {
         context->log(IMPORT_LOG_ERROR, LEGACY_VALIDATE_LABEL, L"Mandatory attribute \"name\" missing for event template");
         *valid = false;
      }
   }
}

// The event templates as the import reads them (ImportXmlEvents), up to the
// first without a name, where that import stops.
std::vector<DocumentEventName> XmlEventNames(const Config &config)
{
   std::vector<DocumentEventName> names;
   Items events = ItemsOf(config.getEntry(L"/events"), L"event#*");
   for (int i = 0; i < events->size(); i++)
   {
      const ConfigEntry *event = events->get(i);
      const wchar_t *name = event->getSubEntryValue(L"name");
      if (name == nullptr)
         break;
      // An event without a GUID is listed with the null GUID, and one without a usable code with
      // whatever the entry reader gives for it.
      names.push_back({GuidOf(*event), event->getSubEntryValueAsUInt(L"code"), name});
   }
   return names;
}

// The named actions as the import reads them (ImportAction).
std::vector<DocumentActionName> XmlActionNames(const Config &config)
{
   std::vector<DocumentActionName> names;
   Items actions = ItemsOf(config.getEntry(L"/actions"), L"action#*");
   for (int i = 0; i < actions->size(); i++)
   {
      const ConfigEntry *action = actions->get(i);
      // Actions without a name are left out of the name check.
      if (action->findEntry(L"name") != nullptr)
         names.push_back({uuid::parse(action->getSubEntryValue(L"guid", 0, L"")), action->getSubEntryValue(L"name", 0, L"")});
   }
   return names;
}

// An unknown event is always an error, whatever the flags: ImportTrap would stop the import at it,
// after the events had already been written.
void ValidateXmlTraps(const Config &config, ImportContext *context, bool *valid)
{
   Items traps = ItemsOf(config.getEntry(L"/traps"), L"trap#*");
   for (int i = 0; i < traps->size(); i++)
   {
      const ConfigEntry *trap = traps->get(i);
      const wchar_t *description = trap->getSubEntryValue(L"description", 0, L"<unnamed>");
      context->log(IMPORT_LOG_INFO, LEGACY_VALIDATE_LABEL, L"Validating SNMP trap definition \"%ls\"", description);
      const wchar_t *event = trap->getSubEntryValue(L"event");
      // A trap must name an event, so a missing or empty name fails here, while thresholds and
      // rules are allowed to leave it out.
      if ((event == nullptr) || (*event == 0) || !IsXmlEventDefined(event, config))
      {
         context->log(IMPORT_LOG_ERROR, LEGACY_VALIDATE_LABEL, L"SNMP trap definition \"%ls\" refers to unknown event",
                      trap->getSubEntryValue(L"description", 0, L""));
         *valid = false;
      }
   }
}

// Serves items and tables alike. It checks both events of each threshold and reports all unknown
// ones before returning, so one call can log several errors.
bool ValidateXmlDci(const Config &config, const ConfigEntry &dci, const wchar_t *templateName, ImportContext *context)
{
   bool valid = true;
   const wchar_t *dciName = dci.getSubEntryValue(L"description", 0, L"<unnamed>");
   Items thresholds = ItemsOf(dci.findEntry(L"thresholds"), L"threshold#*");
   for (int i = 0; i < thresholds->size(); i++)
   {
      for (const wchar_t *attribute : {L"activationEvent", L"deactivationEvent"})
      {
         const wchar_t *event = thresholds->get(i)->getSubEntryValue(attribute);
         // A threshold may leave either event out; a name that is given has to be known.
         if ((event == nullptr) || (*event == 0) || IsXmlEventDefined(event, config))
            continue;
         // Thresholds are numbered from 1 in the log, so index 0 appears as threshold 1.
         context->log(IMPORT_LOG_ERROR, L"ValidateDci()", L"Template \"%ls\" DCI \"%ls\" threshold %d attribute \"%ls\" refers to unknown event",
                      templateName, dciName, i + 1, attribute);
         valid = false;
      }
   }
   return valid;
}

// Table thresholds count matches only; an item's keep that many values.
bool ValidateXmlSampleCounts(const ConfigEntry &dci, const wchar_t *templateName, ImportContext *context)
{
   bool valid = true;
   Items thresholds = ItemsOf(dci.findEntry(L"thresholds"), L"threshold#*");
   for (int i = 0; i < thresholds->size(); i++)
   {
      // Held in 64 bits, so a negative count or one beyond 32 bits can still be compared and
      // printed as such.
      int64_t count = ImportedSampleCount(*thresholds->get(i));
      if (IsThresholdSampleCountInRange(count))
         continue;
      // The cast matches %lld on platforms where int64_t is long.
      context->log(IMPORT_LOG_ERROR, L"ValidateDci()", L"Template \"%ls\" DCI \"%ls\" threshold %d sample count %lld is outside 0 to %u",
                   templateName, dci.getSubEntryValue(L"description", 0, L"<unnamed>"), i + 1, static_cast<long long>(count),
                   MAX_THRESHOLD_SAMPLE_COUNT);
      valid = false;
   }
   return valid;
}

// Checks events for both kinds of data collection entries and sample counts for items alone. A
// template without a dataCollection entry gives null, which ItemsOf turns into empty loops.
void ValidateXmlTemplates(const Config &config, ImportContext *context, bool *valid)
{
   Items templates = ItemsOf(config.getEntry(L"/templates"), L"template#*");
   for (int i = 0; i < templates->size(); i++)
   {
      const ConfigEntry *t = templates->get(i);
      const wchar_t *name = t->getSubEntryValue(L"name", 0, L"<unnamed>");
      context->log(IMPORT_LOG_INFO, LEGACY_VALIDATE_LABEL, L"Validating template \"%ls\"", name);
      const ConfigEntry *dataCollection = t->findEntry(L"dataCollection");
      for (const wchar_t *mask : {L"dci#*", L"dctable#*"})
      {
         Items dcis = ItemsOf(dataCollection, mask);
         for (int j = 0; j < dcis->size(); j++)
         {
            if (!ValidateXmlDci(config, *dcis->get(j), name, context))
               *valid = false;
            // Runs even when the event check above has failed, so both kinds of error of one item
            // reach the log. Comparing the mask tells items from tables.
            if (!wcscmp(mask, L"dci#*") && !ValidateXmlSampleCounts(*dcis->get(j), name, context))
               *valid = false;
         }
      }
   }
}

// The GUID passed in must not be null, or the first action without a GUID would match it;
// ValidateXmlRule checks that before calling.
bool DocumentHoldsAction(const Config &config, const uuid &guid)
{
   Items actions = ItemsOf(config.getEntry(L"/actions"), L"action#*");
   for (int i = 0; i < actions->size(); i++)
   {
      if (GuidOf(*actions->get(i)) == guid)
         return true;
   }
   return false;
}

// Looks up what the rule refers to on the server and in the document. With the matching skip flag
// a missing reference is a warning and leaves the result untouched; without it the document is
// refused.
void ValidateXmlRule(const Config &config, const ConfigEntry &rule, uint32_t flags, ImportContext *context, bool *valid)
{
   uuid ruleGuid = GuidOf(rule);
   String label = ImportLogGuid(ruleGuid);
   Items events = ItemsOf(rule.findEntry(L"events"), L"event#*");
   for (int i = 0; i < events->size(); i++)
   {
      const wchar_t *name = events->get(i)->getSubEntryValue(L"name");
      // A reference without a name is passed over here and gives neither a warning nor an error.
      if ((name == nullptr) || (*name == 0) || IsXmlEventDefined(name, config))
         continue;
      if (flags & IMPORT_SKIP_MISSING_EVENTS)
      {
         context->log(IMPORT_LOG_WARNING, L"ValidateRules()",
                      L"Event processing policy rule \"%ls\" references event template \"%ls\" that does not exist - event will be skipped",
                      label.cstr(), name);
         continue;
      }
      context->log(IMPORT_LOG_ERROR, L"ValidateRules()", L"Event processing policy rule \"%ls\" references event template \"%ls\" that does not exist",
                   label.cstr(), name);
      *valid = false;
   }
   Items actions = ItemsOf(rule.findEntry(L"actions"), L"action#*");
   for (int i = 0; i < actions->size(); i++)
   {
      const ConfigEntry *action = actions->get(i);
      uuid guid = GuidOf(*action);
      // The GUID is tried first, on the server and then among the document's own actions, which
      // are imported before the rules.
      if (!guid.isNull() && ((FindActionByGUID(guid) != 0) || DocumentHoldsAction(config, guid)))
         continue;
      // Fallback for a reference whose GUID is absent or unknown: with id 12 the action passes if
      // the server has an action 12. An id of 0 means that the reference carries none.
      uint32_t id = static_cast<uint32_t>(action->getId());
      if ((id != 0) && IsValidActionId(id))
         continue;
      String guidText = ImportLogGuid(guid);
      if (flags & IMPORT_SKIP_MISSING_ACTIONS)
      {
         context->log(IMPORT_LOG_WARNING, L"ValidateRules()",
                      L"Event processing policy rule \"%ls\" references action that does not exist (GUID=%ls, ID=%u) - action will be skipped",
                      label.cstr(), guidText.cstr(), id);
         continue;
      }
      context->log(IMPORT_LOG_ERROR, L"ValidateRules()", L"Event processing policy rule \"%ls\" references action that does not exist (GUID=%ls, ID=%u)",
                   label.cstr(), guidText.cstr(), id);
      *valid = false;
   }
}

// Every rule goes into the policy in memory, and a single save at the end stores them. Without any
// rules it returns early, before the policy is fetched, so nothing is saved.
uint32_t ImportXmlRules(const ConfigEntry &rules, const Config &config, uint32_t flags, bool scriptsInV5Syntax, ImportContext *context)
{
   // Read in order, since the rules are handed to the policy one after another.
   Items items = rules.getOrderedSubEntries(L"rule#*");
   if (items->size() == 0)
   {
      context->log(IMPORT_LOG_INFO, LEGACY_LABEL, L"Event processing policy import completed");
      return RCC_SUCCESS;
   }
   StringList ordering;
   const ConfigEntry *orderSection = config.getEntry(L"/ruleOrdering");
   Items order = (orderSection != nullptr) ? orderSection->getOrderedSubEntries(L"rule#*") : ItemsOf(nullptr, L"");
   for (int i = 0; i < order->size(); i++)
   {
      const wchar_t *text = order->get(i)->getValue();
      // An entry without a value is still added, so it keeps its place in the ordering.
      ordering.add(uuid::parse((text != nullptr) ? text : L"").toString());
   }
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   // Each rule is handed over to the policy and not touched afterwards. An empty ordering is
   // passed as null, as in the JSON form.
   for (int i = 0; i < items->size(); i++)
      policy->importRule(new EPRule(*items->get(i), context, scriptsInV5Syntax), (flags & IMPORT_UPDATE_RULES) != 0,
                         ordering.isEmpty() ? nullptr : &ordering);
   // Runs after the loop, so a failure concerns all rules of the document at once and returns
   // before the sections that follow the rules.
   if (!policy->saveToDB(uuid(), L"System"))
   {
      context->log(IMPORT_LOG_ERROR, LEGACY_LABEL, L"Unable to import event processing policy rules");
      return RCC_DB_FAILURE;
   }
   context->log(IMPORT_LOG_INFO, LEGACY_LABEL, L"Event processing policy import completed");
   return RCC_SUCCESS;
}

// The callback returns nothing, so a section that goes through here cannot stop the import, and
// the completion line is written whatever happened to its elements.
void ImportXmlElements(const ConfigEntry *section, const wchar_t *mask, const wchar_t *completion, ImportContext *context,
                       const std::function<void(ConfigEntry *)> &import)
{
   Items items = ItemsOf(section, mask);
   for (int i = 0; i < items->size(); i++)
      import(items->get(i));
   context->log(IMPORT_LOG_INFO, LEGACY_LABEL, L"%ls", completion);
}

// Follows the order of the JSON form for the sections both have. Events, traps and rules can end
// the import with their code; after that, the sections already imported stay written.
uint32_t ImportXmlSections(const Config &config, uint32_t flags, uint32_t importingUserId, bool v5, ImportContext *context)
{
   uint32_t rcc;
   const ConfigEntry *section;
   if ((section = config.getEntry(L"/events")) != nullptr && (rcc = ImportXmlEvents(*section, flags, context)) != RCC_SUCCESS)
      return rcc;
   // Must follow the events: ImportTrap finds its event among the server's templates and fails
   // when it is not there.
   if ((section = config.getEntry(L"/traps")) != nullptr && (rcc = ImportXmlTraps(*section, flags, v5, context)) != RCC_SUCCESS)
      return rcc;
   if ((section = config.getEntry(L"/templates")) != nullptr)
      ImportXmlTemplates(*section, flags, v5, context);
   if ((section = config.getEntry(L"/actions")) != nullptr)
      ImportXmlElements(section, L"action#*", L"Actions import completed", context,
                        [&](ConfigEntry *e) { ImportAction(*e, (flags & IMPORT_UPDATE_ACTIONS) != 0, context); });
   // The whole configuration goes along because the ordering is a section of its own,
   // "/ruleOrdering", beside the rules.
   if ((section = config.getEntry(L"/rules")) != nullptr && (rcc = ImportXmlRules(*section, config, flags, v5, context)) != RCC_SUCCESS)
      return rcc;
   if ((section = config.getEntry(L"/scripts")) != nullptr)
      ImportXmlElements(section, L"script#*", L"Script import completed", context,
                        [&](ConfigEntry *e) { ImportScript(e, (flags & IMPORT_UPDATE_SCRIPTS) != 0, context, v5); });
   if ((section = config.getEntry(L"/objectTools")) != nullptr)
   {
      // The text is an argument of "%ls", so percent signs in it are not taken as a format. The
      // callback below uses this writer by reference, which holds because ImportXmlElements
      // finishes before the block ends.
      ImportLogWriter log = [context](int type, const wchar_t *label, const wchar_t *text) { context->log(type, label, L"%ls", text); };
      ImportXmlElements(section, L"objectTool#*", L"Object tools import completed", context,
                        [&](ConfigEntry *e) { ImportObjectTool(e, (flags & IMPORT_UPDATE_OBJECT_TOOLS) != 0, importingUserId, log); });
   }
   if ((section = config.getEntry(L"/dciSummaryTables")) != nullptr)
      ImportXmlElements(section, L"table#*", L"DCI summary tables import completed", context,
                        [&](ConfigEntry *e) { ImportSummaryTable(e, (flags & IMPORT_UPDATE_SUMMARY_TABLES) != 0, context, v5); });
   if ((section = config.getEntry(L"/assetManagementSchema")) != nullptr)
      ImportAssetManagementSchema(*section, (flags & IMPORT_UPDATE_ASSET_SCHEMA) != 0, context, v5);
   // The importer writes its own lines for a refused definition.
   if ((section = config.getEntry(L"/webServiceDefinitions")) != nullptr)
      ImportXmlElements(section, L"webServiceDefinition#*", L"Web service definitions import completed", context,
                        [&](ConfigEntry *e) { ImportWebServiceDefinition(*e, (flags & IMPORT_UPDATE_WEB_SERVICES) != 0, context); });
   return RCC_SUCCESS;
}
} // namespace

// Runs all checks without stopping at the first failure, so the log shows everything that needs
// correcting in one pass. It imports no section itself, and ImportConfig calls it before the first
// import step.
bool ValidateConfig(const Config &config, uint32_t flags, ImportContext *context)
{
   ovlog_debug_tag(L"import", 4, L"ValidateConfig() called, flags = 0x%04X", flags);
   bool valid = true;
   ValidateXmlEvents(config, context, &valid);
   // The result is folded into the flag by hand, because this check returns its verdict instead of
   // taking the pointer.
   if (!ValidateEventNames(XmlEventNames(config), flags, context))
      valid = false;
   if (!ValidateActionNames(XmlActionNames(config), flags, context))
      valid = false;
   ValidateXmlTraps(config, context, &valid);
   ValidateXmlTemplates(config, context, &valid);
   // The plain entry list is enough here, since each rule is checked on its own and its position
   // plays no part.
   Items rules = ItemsOf(config.getEntry(L"/rules"), L"rule#*");
   for (int i = 0; i < rules->size(); i++)
      ValidateXmlRule(config, *rules->get(i), flags, context, &valid);
   context->log(IMPORT_LOG_INFO, LEGACY_VALIDATE_LABEL, L"Validation %ls", valid ? L"successfully finished" : L"failed");
   return valid;
}

// The context is created first, so the caller gets a log even when validation fails, and has to
// delete it afterwards.
uint32_t ImportConfig(const Config &config, uint32_t flags, uint32_t importingUserId, ImportContext **context)
{
   *context = new ImportContext();
   if (!ValidateConfig(config, flags, *context))
      return RCC_CONFIG_VALIDATION_ERROR;
   // A document without this entry counts as old syntax. The value is read once and handed to the
   // steps that deal with scripts, so that the whole document is treated the same way.
   bool v5 = config.getValueAsBoolean(L"/ovslVersionV5", false);
   ovlog_debug_tag(L"import", 4, L"ImportConfig() called, flags=0x%04X, ovslV5=%ls", flags, v5 ? L"Yes" : L"No");
   uint32_t rcc = ImportXmlSections(config, flags, importingUserId, v5, *context);
   ovlog_debug_tag(L"import", 4, L"ImportConfig() finished, rcc = %u", rcc);
   return rcc;
}
