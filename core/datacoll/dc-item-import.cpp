// A single-value item from an exported definition, XML or JSON: the common
// fields, then the item's own and its thresholds. Imports never keep a
// threshold's identity: every threshold of a definition is created anew.
#include "ovcore-datacoll-item.h"

#include "ovcore-config-tools-mapping.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-events-import.h"

#include <ovconfig.h>
#include <ovjson.h>

namespace
{
constexpr const wchar_t *JSON_IMPORT_LABEL = L"ImportConfigFromJson()";

// Exports keep the sample count in one byte.
int32_t ImportedSampleCount(int64_t value)
{
   // Keeps the low eight bits, so the result lies between 0 and 255 whatever the definition says:
   // 300 becomes 44, 256 becomes 0 and -1 becomes 255.
   return static_cast<int32_t>(value & 0xFF);
}

} // namespace

// The base constructor has read the common fields before the body runs. The cache size comes last
// because it depends on the sample counts of the thresholds created just before it.
DCItem::DCItem(ConfigEntry *config, const std::shared_ptr<DataCollectionOwner> &owner, bool scriptsInV5Syntax, ImportContext *context)
    : DCObject(config, owner, scriptsInV5Syntax, context)
{
   importItemFields(config);
   // These settings are read here and not by importItemFields(), so the item's own part of
   // updateFromImport() leaves them as they are.
   m_aggregationDisabled = config->getSubEntryValueAsBoolean(L"aggregationDisabled");
   m_hourlyRetention = config->getSubEntryValueAsInt(L"hourlyRetention");
   m_dailyRetention = config->getSubEntryValueAsInt(L"dailyRetention");
   m_predictionEngine = String(config->getSubEntryValue(L"predictionEngine", 0, L"")).left(PREDICTION_ENGINE_LIMIT);
   // The two entries can add their flag but not clear it: with 0, m_flags stays as the base
   // constructor left it.
   if (config->getSubEntryValueAsInt(L"allThresholds") != 0)
      m_flags |= ALL_THRESHOLDS;
   if (config->getSubEntryValueAsInt(L"rawValueInOctetString") != 0)
      m_flags |= RAW_VALUE_OCTET_STRING;
   importThresholds(config, scriptsInV5Syntax);
   updateCacheSizeInternal();
}

// Follows the same order as the XML constructor. The context goes on to importItemFields() for its
// warnings about mapping tables and may be null.
DCItem::DCItem(json_t *json, const std::shared_ptr<DataCollectionOwner> &owner, ImportContext *context) : DCObject(json, owner, context)
{
   importItemFields(json, context);
   m_aggregationDisabled = json_boolean_or(json_object_get(json, "aggregationDisabled"), false);
   m_hourlyRetention = static_cast<int32_t>(json_object_get_integer_or(json, "hourlyRetention", 0));
   m_dailyRetention = static_cast<int32_t>(json_object_get_integer_or(json, "dailyRetention", 0));
   m_predictionEngine = json_object_get_text(json, "predictionEngine").left(PREDICTION_ENGINE_LIMIT);
   importThresholds(json);
   updateCacheSizeInternal();
}

void DCItem::updateFromImport(ConfigEntry *config, bool scriptsInV5Syntax, ImportContext *context)
{
   // Held over the whole update, so that a value arriving through processNewValue() cannot meet
   // new fields with old thresholds or a cache of the old size.
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   DCObject::updateFromImport(config, scriptsInV5Syntax, context);
   importItemFields(config);
   importThresholds(config, scriptsInV5Syntax);
   updateCacheSizeInternal(true);
}

void DCItem::updateFromImport(json_t *json, ImportContext *context)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   DCObject::updateFromImport(json, context);
   importItemFields(json, context);
   importThresholds(json);
   updateCacheSizeInternal(true);
}

// Shared by the constructor and the update. An absent entry does not keep the item's present
// setting: dataType goes back to int32, for example, and delta to the original value.
void DCItem::importItemFields(ConfigEntry *config)
{
   m_unitName = SharedString(config->getSubEntryValue(L"unitName"));
   m_dataType = static_cast<uint8_t>(config->getSubEntryValueAsInt(L"dataType", 0, DCI_DATA_TYPE_INT32));
   m_transformedDataType = static_cast<uint8_t>(config->getSubEntryValueAsInt(L"transformedDataType", 0, DCI_DATA_TYPE_NULL));
   m_deltaCalculation = static_cast<uint8_t>(config->getSubEntryValueAsInt(L"delta", 0, DCM_ORIGINAL_VALUE));
   m_sampleCount = ImportedSampleCount(config->getSubEntryValueAsInt(L"samples"));
   m_multiplier = config->getSubEntryValueAsInt(L"multiplier");
   m_mappingTableId = config->getSubEntryValueAsUInt(L"mappingTableId");
   m_snmpRawValueType = static_cast<uint16_t>(config->getSubEntryValueAsInt(L"snmpRawValueType"));
   m_allRearmedEvent = config->getSubEntryValueAsUInt(L"allThresholdsRearmEvent");
   // With the default of 1, isToBeStored() skips its counter; with 3 it lets the third, sixth and
   // ninth values through.
   m_sampleSaveInterval = config->getSubEntryValueAsInt(L"sampleSaveInterval", 0, 1);
}

// The JSON counterpart falls back to the same data types, delta mode and save interval when a
// member is absent.
void DCItem::importItemFields(json_t *json, ImportContext *context)
{
   m_dataType = static_cast<uint8_t>(json_object_get_integer_or(json, "dataType", DCI_DATA_TYPE_INT32));
   m_transformedDataType = static_cast<uint8_t>(json_object_get_integer_or(json, "transformedDataType", DCI_DATA_TYPE_NULL));
   m_deltaCalculation = static_cast<uint8_t>(json_object_get_integer_or(json, "delta", DCM_ORIGINAL_VALUE));
   m_sampleCount = ImportedSampleCount(json_object_get_integer_or(json, "samples", 0));
   m_multiplier = static_cast<int32_t>(json_object_get_integer_or(json, "multiplier", 0));
   m_mappingTableId = importedMappingTable(json, context);
   m_snmpRawValueType = static_cast<uint16_t>(json_object_get_integer_or(json, "snmpRawValueType", 0));
   m_allRearmedEvent = static_cast<uint32_t>(json_object_get_integer_or(json, "allThresholdsRearmEvent", 0));
   m_sampleSaveInterval = static_cast<int32_t>(json_object_get_integer_or(json, "sampleSaveInterval", 1));
   json_t *unitName = json_object_get(json, "unitName");
   // A unit name that is null, absent or not a text clears the unit instead of being converted.
   m_unitName = json_is_string(unitName) ? SharedString(String(json_string_value(unitName))) : SharedString();
}

// A mapping table travels by GUID: a bare numeric identifier means
// another server's table and is not taken.
uint32_t DCItem::importedMappingTable(json_t *json, ImportContext *context) const
{
   // The GUID takes precedence: once this member is a text, the numeric identifier is not looked
   // at, even if the GUID leads to no table.
   json_t *guidText = json_object_get(json, "mappingTable");
   if (json_is_string(guidText))
   {
      uuid guid = uuid::parseA(json_string_value(guidText));
      // A null GUID is not looked up and ends like an unknown one, with 0, which stands for no
      // mapping.
      uint32_t id = guid.isNull() ? 0 : GetMappingTableId(guid);
      if ((id == 0) && (context != nullptr))
         context->log(IMPORT_LOG_WARNING, JSON_IMPORT_LABEL,
                      L"Mapping table %hs referenced by data collection item \"%ls\" not found - value mapping left unconfigured",
                      json_string_value(guidText), m_description.cstr());
      return id;
   }
   // An identifier of 0 just says that the item has no mapping, so it passes without a warning.
   if ((json_object_get_integer_or(json, "mappingTableId", 0) != 0) && (context != nullptr))
      context->log(IMPORT_LOG_WARNING, JSON_IMPORT_LABEL,
                   L"Data collection item \"%ls\" references a mapping table by numeric ID without GUID - value mapping left unconfigured",
                   m_description.cstr());
   return 0;
}

void DCItem::importThresholds(ConfigEntry *config, bool scriptsInV5Syntax)
{
   ConfigEntry *thresholds = config->findEntry(L"thresholds");
   if (thresholds == nullptr)
   {
      // A null list stands for an item without thresholds. Since the update runs through here too,
      // a definition without this entry removes the thresholds the item had.
      m_thresholds.reset();
      return;
   }
   std::unique_ptr<ObjectArray<ConfigEntry>> entries = thresholds->getSubEntries(L"threshold#*");
   // The new list owns its thresholds, and assigning it destroys the old list together with the
   // thresholds in it.
   m_thresholds = std::make_unique<ObjectArray<Threshold>>(entries->size(), 8, Ownership::True);
   for (int i = 0; i < entries->size(); i++)
      m_thresholds->add(new Threshold(entries->get(i), this, scriptsInV5Syntax));
}

void DCItem::importThresholds(json_t *json)
{
   json_t *thresholds = json_object_get(json, "thresholds");
   if (!json_is_array(thresholds))
   {
      m_thresholds.reset();
      return;
   }
   // The array length is just the initial capacity. Elements that are not objects are skipped, so
   // an array of an object, a number and another object gives two thresholds.
   m_thresholds = std::make_unique<ObjectArray<Threshold>>(static_cast<int>(json_array_size(thresholds)), 8, Ownership::True);
   size_t i;
   json_t *element;
   json_array_foreach(thresholds, i, element)
   {
      if (json_is_object(element))
         m_thresholds->add(new Threshold(element, this));
   }
}
