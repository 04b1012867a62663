// A rule from the older XML export. Whatever cannot be resolved on this
// server (events, actions) is dropped with a warning; a rule that named
// events and kept none is disabled, since with no event codes it would
// match every event.
#include "ovcore-events-imported-script.h"
#include "ovcore-events-actions.h"
#include "ovcore-events-alarm-categories.h"
#include "ovcore-events-import.h"
#include "ovcore-events-rule.h"
#include "ovcore-events-templates.h"

#include <ovconfig.h>

#include <cwchar>
#include <vector>

// Builds a rule from an XML configuration entry. The constructor starts from defaults, reads the
// GUID and flags, then the events, plain values, storage actions, categories, scripts, actions and
// incident settings. Sections with numbered entries are all read through SubEntries, which makes a
// missing section the same as an empty one. Reading alarm categories is the step that also changes
// the server, since it updates or creates them. disableWithoutEvents is defined here but serves
// the JSON import too.
#define IMPORT_LABEL L"EPRule::EPRule()"

// A missing entry is passed on as a null pointer and not as empty text.
static SharedString EntryText(const ConfigEntry &config, const wchar_t *name)
{
   return SharedString(config.getSubEntryValue(name, 0, nullptr));
}

// Entries of the section matching the mask; none without the section.
static std::vector<ConfigEntry *> SubEntries(const ConfigEntry *section, const wchar_t *mask)
{
   std::vector<ConfigEntry *> entries;
   if (section == nullptr)
      return entries;
   // The array is destroyed on return while its pointers stay in use, so this relies on the
   // configuration tree keeping the entries alive. The result must not outlive that tree.
   std::unique_ptr<ObjectArray<ConfigEntry>> found = section->getSubEntries(mask);
   for (ConfigEntry *entry : *found)
      entries.push_back(entry);
   return entries;
}

// Turns empty text into a null string, so that a script entry left blank looks the same as no
// script.
static SharedString NonEmpty(const String &text)
{
   return text.isEmpty() ? SharedString() : SharedString(text);
}

EPRule::EPRule(const ConfigEntry &config, ImportContext *context, bool scriptsInV5Syntax)
{
   initDefaults(0);
   uuid guid = uuid::parse(config.getSubEntryValue(L"guid", 0, L""));
   if (!guid.isNull())
      m_guid = guid;
   // Has to precede readXmlEvents, which may add RF_DISABLED to the flags.
   m_flags = config.getSubEntryValueAsUInt(L"flags");
   readXmlEvents(config, context);
   for (ConfigEntry *frame : SubEntries(config.findEntry(L"timeFrames"), L"timeFrame#*"))
   {
      const wchar_t *date = frame->getAttribute(L"date");
      // The date is parsed from text to keep all 64 bits. Base 0 lets the prefix choose the
      // notation: "16" and "0x10" both give 16, while "010" gives 8.
      addTimeFrame(frame->getAttributeAsUInt(L"time"), (date != nullptr) ? wcstoull(date, nullptr, 0) : 0);
   }
   m_comments = SharedString(config.getSubEntryValue(L"comments", 0, L""));
   m_alarmSeverity = config.getSubEntryValueAsInt(L"alarmSeverity");
   m_alarmTimeout = config.getSubEntryValueAsUInt(L"alarmTimeout");
   // The standard timeout event applies when the entry is missing.
   m_alarmTimeoutEvent = config.getSubEntryValueAsUInt(L"alarmTimeoutEvent", 0, SYS_ALARM_TIMEOUT_CODE);
   m_alarmKey = EntryText(config, L"alarmKey");
   m_alarmMessage = EntryText(config, L"alarmMessage");
   m_alarmImpact = EntryText(config, L"alarmImpact");
   m_rcaScriptName = EntryText(config, L"rootCauseAnalysisScript");
   m_alarmCategoryScript = EntryText(config, L"alarmCategoryScript");
   m_aiAgentInstructions = EntryText(config, L"aiAgentInstructions");
   setDowntimeTag(config.getSubEntryValue(L"downtimeTag", 0, L""));
   readXmlStorageActions(config);
   readXmlAlarmCategories(config);
   // Both scripts go through ImportedScript, which is told whether they are in the version 5
   // syntax, before anything is compiled.
   m_filterScriptSource = NonEmpty(ImportedScript(config.getSubEntryValue(L"script", 0, nullptr), scriptsInV5Syntax));
   m_actionScriptSource = NonEmpty(ImportedScript(config.getSubEntryValue(L"actionScript", 0, nullptr), scriptsInV5Syntax));
   // Works on the sources set just above, so it cannot move ahead of them.
   compileScripts(true);
   readXmlActions(config, context);
   ConfigEntry *cancellations = config.findEntry(L"timerCancellations");
   if (cancellations != nullptr)
   {
      // All keys are values of one timerKey entry, hence the loop over its values. The null test
      // in the loop condition covers a section without that entry.
      ConfigEntry *keys = cancellations->findEntry(L"timerKey");
      for (int i = 0; (keys != nullptr) && (i < keys->getValueCount()); i++)
         if (*keys->getValue(i) != 0)
            m_timerCancellations.add(keys->getValue(i));
   }
   m_incidentDelay = config.getSubEntryValueAsUInt(L"incidentDelay");
   m_incidentTitle = EntryText(config, L"incidentTitle");
   m_incidentDescription = EntryText(config, L"incidentDescription");
   m_incidentAIAnalysisDepth = config.getSubEntryValueAsInt(L"incidentAIAnalysisDepth");
   m_incidentAIPrompt = EntryText(config, L"incidentAIPrompt");
}

// Tells a rule that lost all its events from one that never had any. Two unknown events give
// hadEntries true and an empty m_events, so the rule is disabled; with no entries at all it is
// meant for every event and stays as it is.
void EPRule::disableWithoutEvents(bool hadEntries, ImportContext *context)
{
   if (!hadEntries || !m_events.empty())
      return;
   // Set before the context is looked at, so an import without a log disables the rule as well.
   // The other flags are kept.
   m_flags |= RF_DISABLED;
   if (context != nullptr)
      context->log(
          IMPORT_LOG_WARNING, IMPORT_LABEL,
          L"Event processing policy rule import: rule \"%ls\" has no valid event references after import and was disabled to prevent it "
          L"from matching all events",
          m_guid.toString().cstr());
}

void EPRule::readXmlEvents(const ConfigEntry &config, ImportContext *context)
{
   std::vector<ConfigEntry *> entries = SubEntries(config.findEntry(L"events"), L"event#*");
   for (ConfigEntry *entry : entries)
   {
      // The placeholder name is used for the lookup as well as for the warning, so an entry
      // without a name is normally reported as <unknown>.
      const wchar_t *name = entry->getSubEntryValue(L"name", 0, L"<unknown>");
      std::shared_ptr<EventTemplate> t = FindEventTemplate(name);
      if (t != nullptr)
         addEvent(t->getCode());
      else if (context != nullptr)
         context->log(IMPORT_LOG_WARNING, IMPORT_LABEL,
                      L"Event processing policy rule import: rule \"%ls\" refers to unknown event template \"%ls\"",
                      m_guid.toString().cstr(), name);
   }
   // Entries are counted before resolution, so unknown events still count as having been named.
   disableWithoutEvents(!entries.empty(), context);
}

// The action by GUID, else by the entry's own ID when such an action exists.
static uint32_t ImportedActionId(const uuid &guid, uint32_t entryId)
{
   uint32_t id = guid.isNull() ? 0 : FindActionByGUID(guid);
   if ((id == 0) && IsValidActionId(entryId))
      id = entryId;
   return id;
}

void EPRule::readXmlActions(const ConfigEntry &config, ImportContext *context)
{
   for (ConfigEntry *entry : SubEntries(config.findEntry(L"actions"), L"action#*"))
   {
      uuid guid = uuid::parse(entry->getSubEntryValue(L"guid", 0, L""));
      // The entry's own ID doubles as the action ID for the fallback.
      uint32_t id = ImportedActionId(guid, static_cast<uint32_t>(entry->getId()));
      if (id == 0)
      {
         if (context != nullptr)
            context->log(IMPORT_LOG_WARNING, IMPORT_LABEL,
                         L"Event processing policy rule import: rule \"%ls\" references action that does not exist (GUID=%ls, ID=%u)",
                         m_guid.toString().cstr(), guid.isNull() ? L"N/A" : guid.toString().cstr(), static_cast<uint32_t>(entry->getId()));
         // Skips the entry with or without a context; only the warning depends on it.
         continue;
      }
      ActionExecutionConfiguration action;
      action.actionId = id;
      action.timerDelay = EntryText(*entry, L"timerDelay");
      action.timerKey = EntryText(*entry, L"timerKey");
      action.blockingTimerKey = EntryText(*entry, L"blockingTimerKey");
      action.snoozeTime = EntryText(*entry, L"snoozeTime");
      // An entry without this setting counts as active.
      action.active = entry->getSubEntryValueAsBoolean(L"active", 0, true);
      m_actions.push_back(action);
   }
}

// keyAttribute names the key: "key" for persistent storage, "name" for
// custom attributes.
static void ReadXmlSetAndDelete(const ConfigEntry *section, const wchar_t *keyAttribute, StringMap *set, StringList *deleted)
{
   for (ConfigEntry *entry : SubEntries(section, L"set#*"))
   {
      const wchar_t *key = entry->getAttribute(keyAttribute);
      const wchar_t *value = entry->getValue();
      // An empty value is stored as null with its key kept, so readers of the map must expect null
      // values, as getScriptDependencies does.
      if (key != nullptr)
         set->set(key, ((value != nullptr) && (*value != 0)) ? value : nullptr);
   }
   // Only the key attribute matters for a deletion; any value in the entry is ignored.
   for (ConfigEntry *entry : SubEntries(section, L"delete#*"))
   {
      const wchar_t *key = entry->getAttribute(keyAttribute);
      if (key != nullptr)
         deleted->add(key);
   }
}

void EPRule::readXmlStorageActions(const ConfigEntry &config)
{
   ReadXmlSetAndDelete(config.findEntry(L"pStorageActions"), L"key", &m_pstorageSetActions, &m_pstorageDeleteActions);
   ReadXmlSetAndDelete(config.findEntry(L"customAttributeActions"), L"name", &m_customAttributeSetActions, &m_customAttributeDeleteActions);
}

// The category of that name, given the imported description, or a new one
// with both; 0 when none can be had.
static uint32_t AlarmCategoryForImport(const wchar_t *name, const wchar_t *description)
{
   // The update is tried first so that importing the same category name again reuses the existing
   // category instead of adding a second one. Its description is replaced by the imported one.
   uint32_t id = UpdateAlarmCategoryDescriptionByName(name, description);
   return (id != 0) ? id : CreateAlarmCategory(name, description);
}

void EPRule::readXmlAlarmCategories(const ConfigEntry &config)
{
   for (ConfigEntry *entry : SubEntries(config.findEntry(L"alarmCategories"), L"category#*"))
   {
      const wchar_t *name = entry->getAttribute(L"name");
      // Categories are matched by name alone, so an entry without one cannot be resolved and is
      // skipped.
      if ((name == nullptr) || (*name == 0))
         continue;
      uint32_t id = AlarmCategoryForImport(name, entry->getValue());
      // A category that could be neither found nor created is left out without a warning, as this
      // method has no import context.
      if (id != 0)
         m_alarmCategories.push_back(id);
   }
}
