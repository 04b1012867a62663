// A single-value item in JSON: the full form with its state, the partial
// update the web API sends and the export record. The full form names the
// codes; the export record keeps them as numbers, as imports read them.
#include "ovcore-datacoll-item.h"

#include "blank-script.h"
#include "json-member-readers.h"
#include "source-node-record.h"
#include "ovcore-config-tools-mapping.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-objects-classes.h"

#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrv-dci-types.h>
#include <ovstrlist.h>

#include <map>

namespace
{
// Returns a new reference, which json_object_set_new() takes over. A code without a row in the
// table is written under the default name.
json_t *CodeName(int code, const CodeLookupElement *names, const wchar_t *defaultName)
{
   return json_string_w(CodeToText(code, names, defaultName));
}

// Leaves the member out altogether when the text is blank, so a reader of the record finds it
// absent rather than empty.
void SetTextIfNotBlank(json_t *record, const char *member, const SharedString &text)
{
   if (!IsBlankScript(text.cstr()))
      json_object_set_new(record, member, json_string_w(text.cstr()));
}
} // namespace

// toJson() turns codes into names with this table and itemJsonMembers() turns names into codes, so
// a new mode needs its row here to work in both directions.
const CodeLookupElement g_dciDeltaCalculationNames[] = {{DCM_ORIGINAL_VALUE, L"none"},
                                                        {DCM_SIMPLE, L"simple"},
                                                        {DCM_AVERAGE_PER_SECOND, L"averagePerSecond"},
                                                        {DCM_AVERAGE_PER_MINUTE, L"averagePerMinute"},
                                                        {0, nullptr}};

// Code 0 is a real row here, so it is the null name that marks the end of the table and not the
// zero code.
const CodeLookupElement g_dciSnmpRawTypeNames[] = {{0, L"none"},   {1, L"int32"},  {2, L"uint32"},  {3, L"int64"},   {4, L"uint64"},
                                                   {5, L"double"}, {6, L"ipAddr"}, {7, L"macAddr"}, {8, L"ip6Addr"}, {0, nullptr}};

// Adds the item's own members to the object the base class has built; the caller owns the result.
// Names differ from the export record in places, such as sampleCount here and samples there, so
// the two forms are not interchangeable.
json_t *DCItem::toJson()
{
   json_t *root = DCObject::toJson();
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   json_object_set_new(root, "deltaCalculation", CodeName(m_deltaCalculation, g_dciDeltaCalculationNames, L"none"));
   json_object_set_new(root, "dataType", CodeName(m_dataType, g_dciDataTypeNames, L"int32"));
   json_object_set_new(root, "transformedDataType", CodeName(m_transformedDataType, g_dciDataTypeNames, L"int32"));
   json_object_set_new(root, "sampleCount", json_integer(m_sampleCount));
   json_object_set_new(root, "sampleSaveInterval", json_integer(m_sampleSaveInterval));
   json_t *thresholds = json_array();
   // The null test sits in the loop condition, so an item without thresholds still gets an empty
   // array and clients need not handle a missing member.
   for (int i = 0; (m_thresholds != nullptr) && (i < m_thresholds->size()); i++)
      json_array_append_new(thresholds, m_thresholds->get(i)->toJson());
   json_object_set_new(root, "thresholds", thresholds);
   json_object_set_new(root, "prevRawValue", json_string_w(m_prevRawValue.getString()));
   // A timestamp of 0 means that no value has been processed yet; it is written as null and not as
   // a date in 1970.
   json_object_set_new(root, "prevValueTimeStamp",
                       (m_prevValueTimestamp != 0) ? json_string(FormatISO8601TimestampMs(m_prevValueTimestamp).c_str()) : json_null());
   json_object_set_new(root, "multiplier", json_integer(m_multiplier));
   json_object_set_new(root, "unitName", JsonTextOrNull(m_unitName));
   json_object_set_new(root, "mappingTableId", json_integer(m_mappingTableId));
   json_object_set_new(root, "snmpRawValueType", CodeName(m_snmpRawValueType, g_dciSnmpRawTypeNames, L"none"));
   json_object_set_new(root, "predictionEngine", json_string_w(m_predictionEngine));
   json_object_set_new(root, "allThresholdsRearmEvent", json_integer(m_allRearmedEvent));
   json_object_set_new(root, "aiHint", JsonTextOrNull(m_aiHint));
   json_object_set_new(root, "aggregationDisabled", json_boolean(m_aggregationDisabled));
   json_object_set_new(root, "hourlyRetention", json_integer(m_hourlyRetention));
   json_object_set_new(root, "dailyRetention", json_integer(m_dailyRetention));
   return root;
}

// Ties the member names of an update to the fields they set. The table is built on the first call
// and shared by all items, so its entries hold pointers to members and setters that are given the
// item, not references to one item.
const JsonMembers<DCItem> &DCItem::itemJsonMembers()
{
   static const JsonMembers<DCItem> members{
       TextMember("unitName", &DCItem::m_unitName),
       TextMember("aiHint", &DCItem::m_aiHint),
       {"predictionEngine", [](json_t *value) -> JsonTake<DCItem>
        {
           // The type is checked before a setter exists: a number or an object yields none, while
           // null is accepted and clears the engine name.
           if (!IsJsonTextOrNull(value))
              return {};
           String engine = json_is_null(value) ? String() : String(json_string_value(value)).left(PREDICTION_ENGINE_LIMIT);
           // The setter captures its own copy of the text, already cut to the limit, and so does
           // not depend on the JSON value when it runs.
           return [engine](DCItem &item) { item.m_predictionEngine = engine; };
        }},
       NamedCodeMember("dataType", g_dciDataTypeNames, &DCItem::m_dataType),
       NamedCodeMember("transformedDataType", g_dciDataTypeNames, &DCItem::m_transformedDataType),
       NamedCodeMember("deltaCalculation", g_dciDeltaCalculationNames, &DCItem::m_deltaCalculation),
       NamedCodeMember("snmpRawValueType", g_dciSnmpRawTypeNames, &DCItem::m_snmpRawValueType),
       IntegerMember("sampleCount", &DCItem::m_sampleCount),
       IntegerMember("sampleSaveInterval", &DCItem::m_sampleSaveInterval),
       IntegerMember("multiplier", &DCItem::m_multiplier),
       IntegerMember("hourlyRetention", &DCItem::m_hourlyRetention),
       IntegerMember("dailyRetention", &DCItem::m_dailyRetention),
       IntegerMember("mappingTableId", &DCItem::m_mappingTableId),
       IntegerMember("allThresholdsRearmEvent", &DCItem::m_allRearmedEvent),
       FlagMember("aggregationDisabled", &DCItem::m_aggregationDisabled),
       // The counts size the value cache; any value but an array or null
       // leaves the list.
       CheckedMember<DCItem>(
           "thresholds", JsonThresholdSampleCountsInRange, [](DCItem &item, json_t *value) { item.updateThresholdsFromJson(value); },
           THRESHOLD_SAMPLE_COUNT_REFUSAL),
   };
   return members;
}

// The common members are read first, and a refusal there is returned at once without looking at
// the item's own. Both parts add to the same list of steps.
RefusedJsonMember DCItem::readJsonMembers(json_t *json, bool isNew, JsonDefinitionSteps *steps)
{
   RefusedJsonMember refused = DCObject::readJsonMembers(json, isNew, steps);
   return (refused.member != nullptr) ? refused : itemJsonMembers().read(json, *this, steps);
}

uint32_t DCItem::updateFromJSON(json_t *json, bool isNew, RefusedJsonMember *refused)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The lock is taken before the base class changes anything and is kept until the cache has been
   // resized. The mutex is recursive, so methods called from here may lock it again.
   uint32_t result = DCObject::updateFromJSON(json, isNew, refused);
   // New thresholds or sample counts may need a cache of another size. After a refused update the
   // cache is left alone.
   if (result == RCC_SUCCESS)
      updateCacheSizeInternal(true);
   return result;
}

// Thresholds named by their identifier move into the new list with their
// state; every other element is a new threshold with a new identifier, so
// a client cannot take over the identifier of another item's threshold.
void DCItem::updateThresholdsFromJson(json_t *thresholds)
{
   // Null removes all thresholds, whereas a value of any other type but an array leaves the list
   // untouched.
   if (json_is_null(thresholds))
   {
      m_thresholds.reset();
      return;
   }
   if (!json_is_array(thresholds))
      return;

   // Holds the present thresholds by identifier while the new list is built. With 5, 7 and 9
   // present, an array naming 7, 42 and 7 again keeps the first 7 with its state, creates two new
   // thresholds and deletes 5 and 9.
   std::map<uint32_t, Threshold *> current;
   if (m_thresholds != nullptr)
   {
      while (!m_thresholds->isEmpty())
      {
         // unlink() takes the threshold out without deleting it, although the array owns its
         // elements. From here until it is added to the new list or deleted below, the plain
         // pointer in the map is what keeps track of it.
         Threshold *threshold = m_thresholds->unlink(0);
         current.emplace(threshold->getId(), threshold);
      }
   }
   auto list = std::make_unique<ObjectArray<Threshold>>(static_cast<int>(json_array_size(thresholds)), 8, Ownership::True);
   size_t i;
   json_t *element;
   json_array_foreach(thresholds, i, element)
   {
      uint32_t id = static_cast<uint32_t>(json_object_get_integer_or(element, "id", 0));
      // An identifier of 0, which also stands for an absent one, is not searched for and leads to
      // a new threshold.
      auto known = (id != 0) ? current.find(id) : current.end();
      if (known != current.end())
      {
         known->second->updateFromJson(element);
         list->add(known->second);
         // Once moved, the threshold must leave the map: otherwise the clean-up below would delete
         // it while the new list owns it, and a repeated identifier would put the same pointer
         // into the list twice.
         current.erase(known);
      }
      else
      {
         list->add(new Threshold(element, this));
      }
   }
   // What is left was not named by the client, so these thresholds are removed from the item.
   for (const auto &unused : current)
      delete unused.second;

   // An empty array ends like null, with no list at all. acceptNewValue() tests the pointer to
   // tell whether there are thresholds to check.
   if (list->isEmpty())
   {
      m_thresholds.reset();
      return;
   }
   m_thresholds = std::move(list);
   // Runs over the kept and the new thresholds alike, after the list has become the item's own.
   for (int j = 0; j < m_thresholds->size(); j++)
      m_thresholds->get(j)->associate(this);
}

// The member names and numeric codes are those importItemFields() reads, such as delta and
// samples; renaming one here without the reader makes an import fall back to the default. The
// caller owns the returned object.
json_t *DCItem::createExportRecord() const
{
   json_t *record = json_object();
   json_object_set_new(record, "id", json_integer(m_id));
   json_object_set_new(record, "guid", json_string_w(m_guid.toString()));
   json_object_set_new(record, "name", JsonTextOrNull(m_name));
   json_object_set_new(record, "description", JsonTextOrNull(m_description));
   json_object_set_new(record, "dataType", json_integer(m_dataType));
   json_object_set_new(record, "transformedDataType", json_integer(m_transformedDataType));
   json_object_set_new(record, "samples", json_integer(m_sampleCount));
   json_object_set_new(record, "sampleSaveInterval", json_integer(m_sampleSaveInterval));
   json_object_set_new(record, "origin", json_integer(m_origin));
   json_object_set_new(record, "scheduleType", json_integer(m_pollingScheduleType));
   json_object_set_new(record, "interval", json_string_w(m_pollingIntervalSrc));
   json_object_set_new(record, "retentionType", json_integer(m_retentionType));
   json_object_set_new(record, "retention", json_string_w(m_retentionTimeSrc));
   json_object_set_new(record, "systemTag", JsonTextOrNull(m_systemTag));
   json_object_set_new(record, "userTag", JsonTextOrNull(m_userTag));
   json_object_set_new(record, "delta", json_integer(m_deltaCalculation));
   json_object_set_new(record, "flags", json_integer(m_flags));
   json_object_set_new(record, "snmpRawValueType", json_integer(m_snmpRawValueType));
   json_object_set_new(record, "snmpPort", json_integer(m_snmpPort));
   json_object_set_new(record, "snmpVersion", json_integer(m_snmpVersion));
   json_object_set_new(record, "snmpContext", JsonTextOrNull(m_snmpContext));
   json_object_set_new(record, "snmpAgentName", JsonTextOrNull(m_snmpAgentName));
   json_object_set_new(record, "instanceDiscoveryMethod", json_integer(m_instanceDiscoveryMethod));
   json_object_set_new(record, "instanceRetentionTime", json_integer(m_instanceRetentionTime));
   json_object_set_new(record, "comments", JsonTextOrNull(m_comments));
   // The status shrinks to a yes or no: an item that is active and one that is not supported both
   // export false.
   json_object_set_new(record, "isDisabled", json_boolean(m_status == ITEM_STATUS_DISABLED));
   json_object_set_new(record, "unitName", JsonTextOrNull(m_unitName));
   json_object_set_new(record, "multiplier", json_integer(m_multiplier));
   json_object_set_new(record, "mappingTableId", json_integer(m_mappingTableId));
   // The identifier is valid on this server alone, so the GUID goes with it for
   // importedMappingTable() to look up on the other side. Without a table, or when its GUID is
   // null, the member is left out.
   uuid mappingTable = (m_mappingTableId != 0) ? GetMappingTableGuid(m_mappingTableId) : uuid();
   if (!mappingTable.isNull())
      json_object_set_new(record, "mappingTable", json_string_w(mappingTable.toString()));
   json_object_set_new(record, "allThresholdsRearmEvent", json_integer(m_allRearmedEvent));
   SetTextIfNotBlank(record, "transformation", m_transformationScriptSource);
   // A missing list and an empty one are treated alike: neither writes the member.
   if ((m_schedules != nullptr) && !m_schedules->isEmpty())
   {
      json_t *schedules = json_array();
      for (int i = 0; i < m_schedules->size(); i++)
         json_array_append_new(schedules, json_string_w(m_schedules->get(i)));
      json_object_set_new(record, "schedules", schedules);
   }
   // Unlike toJson(), an item with no list writes no member here; importThresholds() reads that as
   // no thresholds.
   if (m_thresholds != nullptr)
   {
      json_t *thresholds = json_array();
      for (int i = 0; i < m_thresholds->size(); i++)
         json_array_append_new(thresholds, m_thresholds->get(i)->createExportRecord());
      json_object_set_new(record, "thresholds", thresholds);
   }
   // The null test must come first, as the second one reads the first character of the text.
   if (!m_perfTabSettings.isNull() && (*m_perfTabSettings.cstr() != 0))
      json_object_set_new(record, "perfTabSettings", json_string_w(m_perfTabSettings.cstr()));
   SetTextIfNotBlank(record, "instance", m_instanceName);
   SetTextIfNotBlank(record, "instanceDiscoveryData", m_instanceDiscoveryData);
   SetTextIfNotBlank(record, "instanceFilter", m_instanceFilterSource);
   // A node of 0 means that no other source is set. The record may also come back null, and then
   // the member is left out.
   json_t *sourceNode = (m_sourceNode != 0) ? SourceNodeRecord(m_sourceNode) : nullptr;
   if (sourceNode != nullptr)
      json_object_set_new(record, "sourceNode", sourceNode);
   return record;
}
