// The fields every item kind has, from an exported definition: the XML
// entry of a configuration file or its JSON object. An import creates an
// item or re-imports the definition into one the owner already has; the
// identity, comments, access list and template links are never taken from
// a re-import.
#include "ovcore-datacoll-item.h"

#include "ovcore-events-imported-script.h"
#include "ovcore-config-tools-import.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-classes.h"

#include <ovconfig.h>
#include <ovjson.h>
#include <ovstrlist.h>

#include <cwchar>

namespace
{
// Flag bits of older exports that stood for the schedule and retention types.
constexpr uint32_t LEGACY_ADVANCED_SCHEDULE_FLAG = 0x1;
// Both bits matter only to XML entries without an explicit type; the JSON import never tests them.
// They are not removed from m_flags.
constexpr uint32_t LEGACY_NO_STORAGE_FLAG = 0x200;

// Older exports named the interface system tags with dashes.
const wchar_t *const LEGACY_SYSTEM_TAGS[][2] = {{L"iface-inbound-bits", L"iface.inbound.bits"},
                                                {L"iface-inbound-bytes", L"iface.inbound.bytes"},
                                                {L"iface-inbound-util", L"iface.inbound.util"},
                                                {L"iface-outbound-bits", L"iface.outbound.bits"},
                                                {L"iface-outbound-bytes", L"iface.outbound.bytes"},
                                                {L"iface-outbound-util", L"iface.outbound.util"},
                                                {L"iface-speed", L"iface.speed"}};

// Translates a tag by exact, case-sensitive comparison: "iface-speed" becomes "iface.speed", and a
// tag not in the table comes back as it was. The tag must not be null. The result may be the
// caller's own pointer, so it lives no longer than the argument.
const wchar_t *CurrentSystemTag(const wchar_t *tag)
{
   for (const auto &names : LEGACY_SYSTEM_TAGS)
   {
      if (wcscmp(tag, names[0]) == 0)
         return names[1];
   }
   return tag;
}

// A type the definition does not give follows from the legacy flag, then
// from whether a custom text is there; the custom type is code 1 for both.
uint8_t DerivedTimeSettingType(bool legacyFlag, uint8_t legacyType, const String &text)
{
   // The legacy bit wins over the text: an entry with the bit set gets legacyType even if it also
   // has an interval or retention text.
   if (legacyFlag)
      return legacyType;
   // An older export may write "0" where no custom value was set, so "0" counts like an empty
   // text. "300" gives the custom type, "0" and "" the default.
   return (!text.isEmpty() && (wcscmp(text, L"0") != 0)) ? DCI_SCHEDULE_CUSTOM : DCI_SCHEDULE_DEFAULT;
}

uint8_t ImportedTimeSettingType(ConfigEntry *config, const wchar_t *tag, bool legacyFlag, uint8_t legacyType, const String &text)
{
   // Presence of the element decides, not its value: an explicit 0 is taken as the type and is not
   // replaced by a derived one.
   if (config->findEntry(tag) == nullptr)
      return DerivedTimeSettingType(legacyFlag, legacyType, text);
   return static_cast<uint8_t>(config->getSubEntryValueAsInt(tag));
}

// Returns a new list that the caller owns, or null when the entry has no schedules. Null rather
// than an empty list is what the item's own code tests for.
StringList *ImportedSchedules(ConfigEntry *config)
{
   ConfigEntry *schedules = config->findEntry(L"schedules");
   ConfigEntry *schedule = (schedules != nullptr) ? schedules->findEntry(L"schedule") : nullptr;
   if ((schedule == nullptr) || (schedule->getValueCount() == 0))
      return nullptr;
   return new StringList(schedule->getValues());
}

StringList *ImportedSchedules(json_t *json)
{
   // Jansson returns a borrowed reference here, so nothing is released. It returns null for a
   // missing key, and json_is_array() turns that down too.
   json_t *schedules = json_object_get(json, "schedules");
   if (!json_is_array(schedules))
      return nullptr;
   auto list = new StringList();
   size_t i;
   json_t *element;
   json_array_foreach(schedules, i, element)
   {
      // Elements that are not strings are skipped, and the rest keep their order.
      if (json_is_string(element))
         list->add(String(json_string_value(element)));
   }
   // An empty array, or one such as [5, null] without a single string, ends as null, just as in
   // the XML variant.
   if (list->isEmpty())
   {
      delete list;
      return nullptr;
   }
   return list;
}

} // namespace

// Creates an item from an XML entry. What a re-import must not touch (id, GUID, comments) is set
// here, and the rest comes from importDefinition(), which updateFromImport() shares.
DCObject::DCObject(ConfigEntry *config, const std::shared_ptr<DataCollectionOwner> &owner, bool scriptsInV5Syntax, ImportContext *context)
    : DCObject(owner)
{
   // The id is always a new one; an export identifies the item by GUID only.
   m_id = CreateUniqueId(IDG_ITEM);
   const wchar_t *guidText = config->getSubEntryValue(L"guid");
   uuid guid = (guidText != nullptr) ? uuid::parse(guidText) : uuid();
   // With a missing or null GUID the item keeps the one it has from the delegated constructor.
   if (!guid.isNull())
      m_guid = guid;
   m_status = config->getSubEntryValueAsBoolean(L"isDisabled") ? ITEM_STATUS_DISABLED : ITEM_STATUS_ACTIVE;
   m_comments = SharedString(config->getSubEntryValue(L"comments"));
   importDefinition(config, scriptsInV5Syntax, context);
   // A separate element that also stands for the advanced schedule. It has to come after
   // importDefinition(), which sets the type itself, and before the intervals are worked out from
   // it.
   if (config->getSubEntryValueAsInt(L"advancedSchedule") != 0)
      m_pollingScheduleType = DCI_SCHEDULE_ADVANCED;
   updateTimeIntervalsInternal();
}

DCObject::DCObject(json_t *json, const std::shared_ptr<DataCollectionOwner> &owner, ImportContext *context) : DCObject(owner)
{
   m_id = CreateUniqueId(IDG_ITEM);
   uuid guid = uuid::parse(json_object_get_text(json, "guid"));
   if (!guid.isNull())
      m_guid = guid;
   m_status = json_boolean_or(json_object_get(json, "isDisabled"), false) ? ITEM_STATUS_DISABLED : ITEM_STATUS_ACTIVE;
   m_comments = SharedString(json_object_get_text(json, "comments"));
   importDefinition(json, context);
   json_t *scheduleType = json_object_get(json, "scheduleType");
   json_t *retentionType = json_object_get(json, "retentionType");
   // The JSON variant of importDefinition() leaves both types to its callers. The fallback needs
   // the interval and retention texts, so it can only run after that call. With the legacy flag
   // passed as false, the legacy type argument has no effect.
   m_pollingScheduleType =
       static_cast<uint8_t>(json_integer_or(scheduleType, DerivedTimeSettingType(false, DCI_SCHEDULE_DEFAULT, m_pollingIntervalSrc)));
   m_retentionType =
       static_cast<uint8_t>(json_integer_or(retentionType, DerivedTimeSettingType(false, DCI_RETENTION_DEFAULT, m_retentionTimeSrc)));
   updateTimeIntervalsInternal();
}

void DCObject::updateFromImport(ConfigEntry *config, bool scriptsInV5Syntax, ImportContext *context)
{
   // Held to the end, so that a reader never sees an item with half of the new definition.
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   importDefinition(config, scriptsInV5Syntax, context);
   // A re-import can disable an item but not enable it: without the element, or with false, the
   // present status stays.
   if (config->getSubEntryValueAsBoolean(L"isDisabled"))
      m_status = ITEM_STATUS_DISABLED;
   // importDefinition() reports a change right after setting the name, but origin and instance
   // discovery are set later in it. This second report covers those.
   noteLookupChange();
   updateTimeIntervalsInternal();
}

void DCObject::updateFromImport(json_t *json, ImportContext *context)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   importDefinition(json, context);
   // Only a literal true disables the item; a missing key or another value leaves the status
   // alone.
   if (json_is_true(json_object_get(json, "isDisabled")))
      m_status = ITEM_STATUS_DISABLED;
   noteLookupChange();
   json_t *scheduleType = json_object_get(json, "scheduleType");
   json_t *retentionType = json_object_get(json, "retentionType");
   // Runs after importDefinition() because the derived type depends on the interval text stored
   // there. Without the key, an interval of "60" gives a custom schedule and an empty one the
   // default.
   m_pollingScheduleType = (scheduleType != nullptr) ? static_cast<uint8_t>(json_integer_value(scheduleType))
                                                     : DerivedTimeSettingType(false, DCI_SCHEDULE_DEFAULT, m_pollingIntervalSrc);
   m_retentionType = (retentionType != nullptr) ? static_cast<uint8_t>(json_integer_value(retentionType))
                                                : DerivedTimeSettingType(false, DCI_RETENTION_DEFAULT, m_retentionTimeSrc);
   updateTimeIntervalsInternal();
}

// Replaces the fields in place and takes no lock: a constructor works on an item nobody else
// knows, and updateFromImport() holds the mutex. An element that is absent resets its field to a
// default instead of keeping the old value.
void DCObject::importDefinition(ConfigEntry *config, bool scriptsInV5Syntax, ImportContext *context)
{
   // The name comes first because the description falls back to it and resolveSourceNode() passes
   // it on.
   m_name = SharedString(config->getSubEntryValue(L"name", 0, L"unnamed"));
   noteLookupChange();
   m_description = SharedString(config->getSubEntryValue(L"description", 0, m_name.cstr()));
   m_systemTag = SharedString(CurrentSystemTag(config->getSubEntryValue(L"systemTag", 0, L"")));
   m_userTag = SharedString(config->getSubEntryValue(L"userTag", 0, L""));
   m_origin = static_cast<uint8_t>(config->getSubEntryValueAsInt(L"origin"));
   // Flags and both texts must be read before the two types, which are derived from them when the
   // entry does not state them. Flags of 0x200 without a retentionType element, for instance, give
   // DCI_RETENTION_NONE.
   m_flags = config->getSubEntryValueAsUInt(L"flags");
   m_pollingIntervalSrc = config->getSubEntryValue(L"interval", 0, L"");
   m_retentionTimeSrc = config->getSubEntryValue(L"retention", 0, L"");
   m_pollingScheduleType = ImportedTimeSettingType(config, L"scheduleType", (m_flags & LEGACY_ADVANCED_SCHEDULE_FLAG) != 0,
                                                   DCI_SCHEDULE_ADVANCED, m_pollingIntervalSrc);
   m_retentionType =
       ImportedTimeSettingType(config, L"retentionType", (m_flags & LEGACY_NO_STORAGE_FLAG) != 0, DCI_RETENTION_NONE, m_retentionTimeSrc);

   ConfigEntry *sourceNode = config->findEntry(L"sourceNode");
   // Cleared first, so that a definition without a source node drops the one set earlier.
   m_sourceNode = 0;
   if (sourceNode != nullptr)
   {
      const wchar_t *guidText = sourceNode->getSubEntryValue(L"guid");
      m_sourceNode =
          resolveSourceNode((guidText != nullptr) ? uuid::parse(guidText) : uuid(),
                            sourceNode->getSubEntryValueAsBoolean(L"localManagement"), sourceNode->getSubEntryValue(L"name"), context);
   }

   m_perfTabSettings = SharedString(config->getSubEntryValue(L"perfTabSettings"));
   m_snmpPort = static_cast<uint16_t>(config->getSubEntryValueAsInt(L"snmpPort"));
   m_snmpVersion = config->getSubEntryValueAsInt(L"snmpVersion", 0, SNMP_VERSION_NOT_SET);
   m_snmpContext = SharedString(config->getSubEntryValue(L"snmpContext"));
   m_snmpAgentName = SharedString(config->getSubEntryValue(L"snmpAgentName"));
   // XML exports may hold scripts in the older syntax, which is why the flag goes along with the
   // text. The JSON variant has no such flag and passes its scripts on unchanged.
   setTransformationScriptInternal(ImportedScript(config->getSubEntryValue(L"transformation"), scriptsInV5Syntax));
   // reset() deletes the previous list and takes over the new one; a null result leaves the item
   // without schedules.
   m_schedules.reset(ImportedSchedules(config));
   m_instanceDiscoveryMethod = static_cast<uint16_t>(config->getSubEntryValueAsInt(L"instanceDiscoveryMethod"));
   m_instanceDiscoveryData = SharedString(config->getSubEntryValue(L"instanceDiscoveryData"));
   setInstanceFilter(ImportedScript(config->getSubEntryValue(L"instanceFilter"), scriptsInV5Syntax));
   m_instanceName = SharedString(config->getSubEntryValue(L"instance"));
   m_instanceRetentionTime = config->getSubEntryValueAsInt(L"instanceRetentionTime", 0, -1);
}

// The JSON counterpart, with the same locking rule and the same reset of absent fields. It does
// not set the schedule and retention types: each caller has to do so afterwards, and then update
// the intervals.
void DCObject::importDefinition(json_t *json, ImportContext *context)
{
   json_t *name = json_object_get(json, "name");
   // A name that is missing or not a string becomes "unnamed", so the item always has some text to
   // be shown by.
   m_name = SharedString(json_is_string(name) ? String(json_string_value(name)) : String(L"unnamed"));
   noteLookupChange();
   json_t *description = json_object_get(json, "description");
   m_description = json_is_string(description) ? SharedString(String(json_string_value(description))) : m_name;
   m_systemTag = SharedString(json_object_get_text(json, "systemTag"));
   m_userTag = SharedString(json_object_get_text(json, "userTag"));
   m_origin = static_cast<uint8_t>(json_object_get_integer_or(json, "origin", DCI_ORIGIN_INTERNAL));
   m_flags = static_cast<uint32_t>(json_object_get_integer_or(json, "flags", 0));
   m_pollingIntervalSrc = json_object_get_text(json, "interval");
   m_retentionTimeSrc = json_object_get_text(json, "retention");

   json_t *sourceNode = json_object_get(json, "sourceNode");
   m_sourceNode = 0;
   // Anything but an object, null included, counts as no source node and leaves the 0 from above.
   if (json_is_object(sourceNode))
      m_sourceNode = resolveSourceNode(uuid::parse(json_object_get_text(sourceNode, "guid")),
                                       json_boolean_or(json_object_get(sourceNode, "localManagement"), false),
                                       json_object_get_text(sourceNode, "name"), context);

   m_perfTabSettings = SharedString(json_object_get_text(json, "perfTabSettings"));
   m_snmpPort = static_cast<uint16_t>(json_object_get_integer_or(json, "snmpPort", 0));
   m_snmpVersion = static_cast<int32_t>(json_object_get_integer_or(json, "snmpVersion", SNMP_VERSION_NOT_SET));
   m_snmpContext = SharedString(json_object_get_text(json, "snmpContext"));
   m_snmpAgentName = SharedString(json_object_get_text(json, "snmpAgentName"));
   setTransformationScriptInternal(json_object_get_text(json, "transformation"));
   m_schedules.reset(ImportedSchedules(json));
   m_instanceDiscoveryMethod = static_cast<uint16_t>(json_object_get_integer_or(json, "instanceDiscoveryMethod", IDM_NONE));
   m_instanceDiscoveryData = SharedString(json_object_get_text(json, "instanceDiscoveryData"));
   setInstanceFilter(json_object_get_text(json, "instanceFilter"));
   m_instanceName = SharedString(json_object_get_text(json, "instance"));
   // A missing value is stored as -1, which keeps it distinct from an explicit 0.
   m_instanceRetentionTime = static_cast<int32_t>(json_object_get_integer_or(json, "instanceRetentionTime", -1));
}

uint32_t DCObject::resolveSourceNode(const uuid &guid, bool localManagement, const wchar_t *name, ImportContext *context) const
{
   // The current m_name goes along to tell which item the reference belongs to, so it must already
   // be the imported one. The method only returns the id; storing it is up to the caller.
   return ResolveImportedObjectReference(guid, localManagement, name, OBJECT_NODE, context, L"Source node", m_name.cstr());
}
