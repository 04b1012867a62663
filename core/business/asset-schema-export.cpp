// The configuration export of asset attributes: one record per selected
// attribute that exists, with its data and system types by name.
#include "ovcore-business-asset-schema-names.h"
#include "ovcore-business-asset-schema.h"

#include <ovjson.h>
#include <ovstrlist.h>
#include <ovunicode.h>

#include <jansson.h>

namespace
{
// Turns each definition found by name into a JSON record and appends it to the caller's array.
// ExportAssetManagementSchema does the lookup and ExportRecord the conversion, with enum values
// nested as an object keyed by enum name.
json_t *ExportRecord(const AssetAttribute &a)
{
   json_t *record = json_object();
   json_object_set_new(record, "name", json_string_w(a.name.cstr()));
   json_object_set_new(record, "displayName", json_string_w(a.displayName.cstr()));
   json_object_set_new(record, "dataType", json_string(ASSET_DATA_TYPE_NAMES[static_cast<int>(a.dataType)]));
   json_object_set_new(record, "isMandatory", json_boolean(a.isMandatory));
   json_object_set_new(record, "isUnique", json_boolean(a.isUnique));
   json_object_set_new(record, "isHidden", json_boolean(a.isHidden));
   // Text members are written as strings even when empty, not as JSON null.
   json_object_set_new(record, "autofillScript", json_string_w(a.autofillScript.cstr()));
   json_object_set_new(record, "rangeMin", json_integer(a.rangeMin));
   json_object_set_new(record, "rangeMax", json_integer(a.rangeMax));
   json_object_set_new(record, "systemType", json_string(ASSET_SYSTEM_TYPE_NAMES[static_cast<int>(a.systemType)]));
   json_t *enumMap = json_object();
   for (const auto &entry : a.enumValues)
   {
      char *key = UTF8StringFromWideString(entry.key);
      json_object_set_new(enumMap, key, json_string_w(entry.value));
      // The UTF-8 key is a temporary of this loop, and jansson has copied it by now.
      MemFree(key);
   }
   json_object_set_new(record, "enumMap", enumMap);
   return record;
}
} // namespace

// Records follow the order of names, and a name given twice yields two records.
void ExportAssetManagementSchema(json_t *array, const StringList &names)
{
   for (int i = 0; i < names.size(); i++)
   {
      AssetAttribute attribute;
      // Names missing from the schema are passed over without an error. The array takes over the
      // reference to each new record.
      if (FindAssetAttribute(names.get(i), &attribute))
         json_array_append_new(array, ExportRecord(attribute));
   }
}
