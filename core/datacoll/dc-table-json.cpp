// The table item's members of the JSON form: its columns (each also its
// own export record) and its thresholds, and the partial update the web
// API sends, read leniently: codes as names or numbers, numbers also as
// texts or booleans.
#include "ovcore-datacoll-table.h"

#include "json-member-readers.h"

#include <ovjson.h>
#include <ovsrv-dci-types.h>
#include <ovtext.h>

namespace
{
// Converts columns and thresholds to JSON and back, for the plain JSON form, the export record and
// partial updates. A column packs its data type, aggregation and switches into m_flags; toJson
// writes both the unpacked members and the raw number, while fromJson starts from the number and
// lets the named members override their own bits. Updates enter through readJsonMembers, which
// reads the base class's members before the table's. Thresholds from an update end in
// replaceThresholds, where existing ones keep their identifier and state.
const char *const AGGREGATION_NAMES[] = {"last", "min", "max", "average", "sum"};
// toJson uses the aggregation code as an index into the list above, so the order of the names
// gives them their meaning, and this count has to follow the list's length.
constexpr int AGGREGATION_COUNT = 5;
const char *const DATA_TYPE_NAMES[] = {"int32", "uint32", "int64", "uint64", "string", "float", "null", "counter32", "counter64"};
constexpr int DATA_TYPE_COUNT = 9;

// A named code, or the number's low bits; anything else leaves current.
int CodeOf(json_t *value, const char *const *names, int count, uint16_t mask, int current)
{
   // A number is cut to the mask, not refused: with the mask 0x7, 9 becomes 1.
   if (json_is_integer(value))
      return static_cast<int>(json_integer_value(value)) & mask;
   return json_is_string(value) ? json_enum_or(value, names, count, current) : current;
}

std::vector<DCTableColumn> ColumnsFromJson(json_t *array)
{
   std::vector<DCTableColumn> columns;
   size_t i;
   json_t *element;
   json_array_foreach(array, i, element)
   {
      if (json_is_object(element))
         columns.push_back(DCTableColumn::fromJson(element));
   }
   return columns;
}
} // namespace

DCTableColumn DCTableColumn::fromJson(json_t *json)
{
   // The starting point for the members below. Bits that none of them covers can reach the column
   // only through this number.
   int flags = static_cast<int>(json_integer_or(json_object_get(json, "flags"), 0));
   // The type bits from "flags" serve as the fallback, so a missing or unusable "dataType" keeps
   // them.
   flags = (flags & ~TCF_DATA_TYPE_MASK) |
           CodeOf(json_object_get(json, "dataType"), DATA_TYPE_NAMES, DATA_TYPE_COUNT, TCF_DATA_TYPE_MASK, flags & TCF_DATA_TYPE_MASK);
   int aggregation = (flags & TCF_AGGREGATE_MASK) >> TCF_AGGREGATE_SHIFT;
   // Read as a plain code and shifted back into place on the next line. Flags holding code 2
   // together with an "aggregationFunction" of 4 end up holding code 4; without that member they
   // keep 2.
   aggregation = CodeOf(json_object_get(json, "aggregationFunction"), AGGREGATION_NAMES, AGGREGATION_COUNT, 0x7, aggregation);
   flags = (flags & ~TCF_AGGREGATE_MASK) | (aggregation << TCF_AGGREGATE_SHIFT);
   json_t *instance = json_object_get(json, "instanceColumn");
   // Only a real boolean sets or clears the bit. If the member is absent, null or a text, the bit
   // from "flags" stands.
   if (json_is_boolean(instance))
      flags = json_is_true(instance) ? (flags | TCF_INSTANCE_COLUMN) : (flags & ~TCF_INSTANCE_COLUMN);
   json_t *hex = json_object_get(json, "convertSnmpStringToHex");
   if (json_is_boolean(hex))
      flags = json_is_true(hex) ? (flags | TCF_SNMP_HEX_STRING) : (flags & ~TCF_SNMP_HEX_STRING);
   return DCTableColumn(json_object_get_text(json, "name").cstr(), static_cast<uint16_t>(flags),
                        json_object_get_text(json, "snmpOid").cstr(), json_object_get_text(json, "displayName").cstr());
}

json_t *DCTableColumn::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "name", json_string_w(m_name));
   json_object_set_new(root, "displayName", m_displayName.isEmpty() ? json_null() : json_string_w(m_displayName));
   json_object_set_new(root, "snmpOid", (m_snmpOid.length() > 0) ? json_string_w(m_snmpOid.toString()) : json_null());
   json_object_set_new(root, "dataType", json_string_w(CodeToText(getDataType(), g_dciDataTypeNames, L"int32")));
   int aggregation = (m_flags & TCF_AGGREGATE_MASK) >> TCF_AGGREGATE_SHIFT;
   // A code past the end of the list, such as 5, has no name and is written as "last"; the raw
   // "flags" member still carries the 5.
   json_object_set_new(root, "aggregationFunction", json_string((aggregation < AGGREGATION_COUNT) ? AGGREGATION_NAMES[aggregation] : "last"));
   json_object_set_new(root, "instanceColumn", json_boolean(isInstanceColumn()));
   json_object_set_new(root, "convertSnmpStringToHex", json_boolean(isConvertSnmpStringToHex()));
   json_object_set_new(root, "flags", json_integer(m_flags));
   return root;
}

// Takes no lock itself: createExportRecord and toJson hold m_mutex when they call it, and a new
// caller has to do the same.
void DCTable::addDefinitionToJson(json_t *root) const
{
   json_t *columns = json_array();
   for (const DCTableColumn &column : m_columns)
      json_array_append_new(columns, column.toJson());
   json_object_set_new(root, "columns", columns);
   json_t *thresholds = json_array();
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
      json_array_append_new(thresholds, threshold->toJson());
   json_object_set_new(root, "thresholds", thresholds);
}

json_t *DCTable::toJson()
{
   json_t *root = DCObject::toJson();
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   addDefinitionToJson(root);
   return root;
}

// Built on the first call and then shared by all table items, which is why the handlers are given
// the item as a parameter.
const JsonMembers<DCTable> &DCTable::tableJsonMembers()
{
   // An absent member keeps the list, null clears it, an array replaces
   // it; any other value leaves it.
   static const JsonMembers<DCTable> members{
       CheckedMember<DCTable>("columns", IsAnyJson,
                              [](DCTable &table, json_t *columns)
                              {
                                 // IsAnyJson lets every kind of value through, so the kind is
                                 // sorted out here.
                                 if (json_is_null(columns))
                                    table.m_columns.clear();
                                 else if (json_is_array(columns))
                                    table.m_columns = WithUniqueNames(ColumnsFromJson(columns), false);
                              }),
       CheckedMember<DCTable>("thresholds", IsAnyJson, [](DCTable &table, json_t *thresholds) { table.updateThresholdsFromJson(thresholds); }),
   };
   return members;
}

RefusedJsonMember DCTable::readJsonMembers(json_t *json, bool isNew, JsonDefinitionSteps *steps)
{
   // A member refused by the base class ends the reading at once, and the columns and thresholds
   // stay as they were.
   RefusedJsonMember refused = DCObject::readJsonMembers(json, isNew, steps);
   return (refused.member != nullptr) ? refused : tableJsonMembers().read(json, *this, steps);
}

void DCTable::updateThresholdsFromJson(json_t *thresholds)
{
   if (json_is_null(thresholds))
   {
      m_thresholds.clear();
      return;
   }
   if (!json_is_array(thresholds))
      return;
   std::vector<std::unique_ptr<DCTableThreshold>> fresh;
   std::vector<uint32_t> requestedIds;
   size_t i;
   json_t *element;
   json_array_foreach(thresholds, i, element)
   {
      if (!json_is_object(element))
         continue;
      fresh.push_back(std::make_unique<DCTableThreshold>(element));
      // Pushed together with the threshold, since replaceThresholds pairs the two lists by
      // position; a skipped element adds to neither. An element without an "id" gives 0, which
      // marks a new threshold.
      requestedIds.push_back(static_cast<uint32_t>(json_object_get_integer_or(element, "id", 0)));
   }
   replaceThresholds(std::move(fresh), requestedIds);
}
