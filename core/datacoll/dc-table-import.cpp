// The table part of an item import and of its export record: the columns
// and thresholds of a configuration entry (XML import) or of JSON, every
// threshold with a new identifier and no state, and the export record a
// table item gives whole.
#include "ovcore-datacoll-table.h"

#include "ovcore-datacoll-threshold.h"
#include "ovcore-events.h"
#include "blank-script.h"
#include "source-node-record.h"

#include <ovconfig.h>
#include <ovjson.h>
#include <ovstrlist.h>

namespace
{
// Fills a table item's columns and thresholds from an XML configuration entry or a JSON object,
// and builds the JSON record for an export. The constructors and both updateFromImport overloads
// let DCObject read the common part first and then call the importDefinition that fits the source.
// importDefinition replaces both lists under m_mutex; nothing is matched against the old
// thresholds, so their state ends with them. createExportRecord goes the other way and gets the
// columns and thresholds from addDefinitionToJson, which the plain JSON form uses as well.
DCTableColumn ColumnFromEntry(const ConfigEntry &entry)
{
   // Only the low 16 bits of the flags are kept: 65537 would become 1. A missing OID is passed as
   // null, a missing name or display name as empty text.
   return DCTableColumn(entry.getSubEntryValue(L"name", 0, L""), static_cast<uint16_t>(entry.getSubEntryValueAsUInt(L"flags", 0, 0)),
                        entry.getSubEntryValue(L"snmpOid", 0, nullptr), entry.getSubEntryValue(L"displayName", 0, L""));
}

// The entries of a list entry ("columns" with "column#*" children and so on).
std::unique_ptr<ObjectArray<ConfigEntry>> ListOf(const ConfigEntry &entry, const wchar_t *list, const wchar_t *mask)
{
   // A missing list gives an empty array instead of null, so callers loop over the result without
   // a check, and an entry without "columns" or "thresholds" imports as having none.
   ConfigEntry *container = entry.findEntry(list);
   return (container != nullptr) ? container->getSubEntries(mask) : std::make_unique<ObjectArray<ConfigEntry>>();
}

// Builds one threshold from its entry, down through the groups to the single conditions. The
// threshold keeps the identifier it was constructed with; none is read from the entry.
std::unique_ptr<DCTableThreshold> ThresholdFromEntry(const ConfigEntry &entry)
{
   auto threshold = std::make_unique<DCTableThreshold>();
   // An entry that names no event is looked up under the standard event's name, and the standard
   // code goes along as the second argument.
   threshold->setEvents(EventCodeFromName(entry.getSubEntryValue(L"activationEvent", 0, L"SYS_TABLE_THRESHOLD_ACTIVATED"),
                                          SYS_TABLE_THRESHOLD_ACTIVATED),
                        EventCodeFromName(entry.getSubEntryValue(L"deactivationEvent", 0, L"SYS_TABLE_THRESHOLD_DEACTIVATED"),
                                          SYS_TABLE_THRESHOLD_DEACTIVATED));
   // A count missing from the entry is taken as 1.
   threshold->setSampleCounts(entry.getSubEntryValueAsInt(L"sampleCount", 0, 1), entry.getSubEntryValueAsInt(L"deactivationSampleCount", 0, 1));
   std::unique_ptr<ObjectArray<ConfigEntry>> groups = ListOf(entry, L"groups", L"group#*");
   for (ConfigEntry *groupEntry : *groups)
   {
      DCTableConditionGroup group;
      std::unique_ptr<ObjectArray<ConfigEntry>> conditions = ListOf(*groupEntry, L"conditions", L"condition#*");
      for (ConfigEntry *condition : *conditions)
         group.addCondition(DCTableCondition(condition->getSubEntryValue(L"column", 0, L""), condition->getSubEntryValueAsInt(L"operation", 0, 0),
                                             condition->getSubEntryValue(L"value", 0, L"")));
      // Added last, once its conditions are in: group is a local that ends with this pass of the
      // loop.
      threshold->addGroup(group);
   }
   return threshold;
}

// Used for the interval and the retention time, where an empty source text is exported as null.
// The record's other texts, such as the description, are written as empty text instead.
json_t *TextOrNull(const String &text)
{
   return text.isEmpty() ? json_null() : json_string_w(text);
}
} // namespace

// The base constructor runs before m_columns and m_thresholds exist, so the table part has to be
// read here in the body.
DCTable::DCTable(ConfigEntry *config, const std::shared_ptr<DataCollectionOwner> &owner, bool scriptsInV5Syntax, ImportContext *context)
    : DCObject(config, owner, scriptsInV5Syntax, context)
{
   importDefinition(*config);
}

DCTable::DCTable(json_t *json, const std::shared_ptr<DataCollectionOwner> &owner, ImportContext *context) : DCObject(json, owner, context)
{
   importDefinition(json);
}

void DCTable::updateFromImport(ConfigEntry *config, bool scriptsInV5Syntax, ImportContext *context)
{
   {
      // Covers the base class's update only; importDefinition takes the lock itself for the two
      // lists.
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      DCObject::updateFromImport(config, scriptsInV5Syntax, context);
   }
   importDefinition(*config);
}

void DCTable::updateFromImport(json_t *json, ImportContext *context)
{
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      DCObject::updateFromImport(json, context);
   }
   importDefinition(json);
}

void DCTable::importDefinition(const ConfigEntry &entry)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Cleared first, so that importing over an existing item replaces its columns instead of adding
   // to them.
   m_columns.clear();
   std::unique_ptr<ObjectArray<ConfigEntry>> columns = ListOf(entry, L"columns", L"column#*");
   for (ConfigEntry *column : *columns)
      m_columns.push_back(ColumnFromEntry(*column));
   m_thresholds.clear();
   std::unique_ptr<ObjectArray<ConfigEntry>> thresholds = ListOf(entry, L"thresholds", L"threshold#*");
   for (ConfigEntry *threshold : *thresholds)
      m_thresholds.push_back(ThresholdFromEntry(*threshold));
}

void DCTable::importDefinition(json_t *json)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_columns.clear();
   size_t i;
   json_t *element;
   // json_array_foreach makes no pass over a missing member or one that is not an array, so the
   // list then stays empty after the clear. This differs from tableJsonMembers, where an absent
   // member keeps the old list.
   json_array_foreach(json_object_get(json, "columns"), i, element)
   {
      // Elements that are not objects are skipped, and the rest of the array is still read.
      if (json_is_object(element))
         m_columns.push_back(DCTableColumn::fromJson(element));
   }
   m_thresholds.clear();
   json_array_foreach(json_object_get(json, "thresholds"), i, element)
   {
      if (json_is_object(element))
         m_thresholds.push_back(std::make_unique<DCTableThreshold>(element));
   }
}

// The caller owns the returned object and has to release it with json_decref. json_object_set_new
// takes over the reference of each value, so the values need no release here.
json_t *DCTable::createExportRecord() const
{
   // Held to the end, so the record shows one state of the item, and because addDefinitionToJson
   // relies on its caller for the lock.
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   json_t *record = json_object();
   json_object_set_new(record, "id", json_integer(m_id));
   json_object_set_new(record, "guid", json_string_w(m_guid.toString()));
   json_object_set_new(record, "name", json_string_w(m_name.cstr()));
   json_object_set_new(record, "description", json_string_w(m_description.cstr()));
   json_object_set_new(record, "origin", json_integer(m_origin));
   json_object_set_new(record, "scheduleType", json_integer(m_pollingScheduleType));
   json_object_set_new(record, "interval", TextOrNull(m_pollingIntervalSrc));
   json_object_set_new(record, "retentionType", json_integer(m_retentionType));
   json_object_set_new(record, "retention", TextOrNull(m_retentionTimeSrc));
   json_object_set_new(record, "systemTag", json_string_w(m_systemTag.cstr()));
   json_object_set_new(record, "userTag", json_string_w(m_userTag.cstr()));
   json_object_set_new(record, "flags", json_integer(m_flags));
   json_object_set_new(record, "snmpPort", json_integer(m_snmpPort));
   json_object_set_new(record, "snmpVersion", json_integer(m_snmpVersion));
   json_object_set_new(record, "snmpContext", json_string_w(m_snmpContext.cstr()));
   json_object_set_new(record, "snmpAgentName", json_string_w(m_snmpAgentName.cstr()));
   json_object_set_new(record, "instanceDiscoveryMethod", json_integer(m_instanceDiscoveryMethod));
   json_object_set_new(record, "instance", json_string_w(m_instanceName.cstr()));
   json_object_set_new(record, "instanceRetentionTime", json_integer(m_instanceRetentionTime));
   json_object_set_new(record, "comments", json_string_w(m_comments.cstr()));
   // Only the disabled status survives an export; every other status is written as false.
   json_object_set_new(record, "isDisabled", json_boolean(m_status == ITEM_STATUS_DISABLED));
   // A blank script is left out of the record rather than written as empty text. The instance
   // discovery data and the instance filter below follow the same rule.
   if (!IsBlankScript(m_transformationScriptSource.cstr()))
      json_object_set_new(record, "transformation", json_string_w(m_transformationScriptSource.cstr()));
   // A list that was never created and an empty one look the same in the record: neither gives a
   // "schedules" member.
   if ((m_schedules != nullptr) && !m_schedules->isEmpty())
   {
      json_t *schedules = json_array();
      for (int i = 0; i < m_schedules->size(); i++)
         json_array_append_new(schedules, json_string_w(m_schedules->get(i)));
      json_object_set_new(record, "schedules", schedules);
   }
   addDefinitionToJson(record);
   if (!m_perfTabSettings.isEmpty())
      json_object_set_new(record, "perfTabSettings", json_string_w(m_perfTabSettings.cstr()));
   if (!IsBlankScript(m_instanceDiscoveryData.cstr()))
      json_object_set_new(record, "instanceDiscoveryData", json_string_w(m_instanceDiscoveryData.cstr()));
   if (!IsBlankScript(m_instanceFilterSource.cstr()))
      json_object_set_new(record, "instanceFilter", json_string_w(m_instanceFilterSource.cstr()));
   // An identifier of 0 means that no source node is set and skips the lookup. A null result from
   // the lookup leaves the member out too.
   json_t *sourceNode = (m_sourceNode != 0) ? SourceNodeRecord(m_sourceNode) : nullptr;
   if (sourceNode != nullptr)
      json_object_set_new(record, "sourceNode", sourceNode);
   return record;
}
