// Asset attribute definitions in JSON: the form clients, the web API and configuration exports
// read, the same form read back member by member, and the schema changed from JSON bodies.
#include "ovcore-business-asset-schema-messages.h"
#include "ovcore-business-asset-schema-names.h"

#include <ovheap.h>
#include <ovjson.h>
#include <ovstrlist.h>
#include <ovunicode.h>

#include <jansson.h>

#include <iterator>

namespace
{
// Converts definitions to JSON and applies JSON members to a definition. Reading is a partial
// update: the small readers change a field only when its member is present, so one routine serves
// creation, update and import. The create, update and delete functions at the end pass their work
// to AddAssetAttribute, ChangeAssetAttribute and RemoveAssetAttribute and return only the result
// code.
json_t *TextOrNull(const String &text)
{
   return text.isEmpty() ? json_null() : json_string_w(text.cstr());
}

// The table's size N is deduced from the array, so the bound follows the table when names are
// added. A code outside it falls back to the first name: with three names, code 7 gives names[0].
template <size_t N> const char *TypeName(const char *const (&names)[N], uint32_t code)
{
   return names[(code < N) ? code : 0];
}

// A name of the table in any case, or a code taken as it stands; the
// current code for anything else.
template <size_t N> uint32_t TypeFromJson(json_t *value, const char *const (&names)[N], uint32_t current)
{
   if (json_is_integer(value))
      return static_cast<uint32_t>(json_integer_value(value));
   // A missing member arrives as a null pointer, which is neither integer nor string, and so
   // leaves the current code in place.
   return json_is_string(value) ? static_cast<uint32_t>(json_enum_or(value, names, static_cast<int>(N), static_cast<int>(current))) : current;
}

// An absent member leaves the text alone. A JSON null is present, so it does replace the text,
// which matches TextOrNull writing empty text as null.
void ReadText(json_t *json, const char *member, String *text)
{
   json_t *value = json_object_get(json, member);
   if (value != nullptr)
      *text = json_text_or_empty(value);
}

// The present flag doubles as the fallback, so a member of the wrong type changes nothing.
void ReadFlag(json_t *json, const char *member, bool *flag)
{
   json_t *value = json_object_get(json, member);
   if (value != nullptr)
      *flag = json_boolean_or(value, *flag);
}

// Works like ReadFlag: the current bound stays when the member is absent or is not an integer.
void ReadBound(json_t *json, const char *member, int32_t *bound)
{
   json_t *value = json_object_get(json, member);
   if (value != nullptr)
      *bound = static_cast<int32_t>(json_integer_or(value, *bound));
}

void ReadEnumMap(json_t *enumMap, AssetAttribute *attribute)
{
   // An absent or non-object map keeps the current values, while an empty object goes on to clear
   // them all.
   if (!json_is_object(enumMap))
      return;
   // The map is replaced as a whole and not merged. Values A and B updated with a map that holds
   // only B leave just B.
   attribute->enumValues.clear();
   const char *key;
   json_t *value;
   json_object_foreach(enumMap, key, value)
   {
      // Non-string values are dropped one at a time: a map with A as 1 and B as "x" ends up with B
      // alone.
      if (!json_is_string(value))
         continue;
      wchar_t *wideKey = WideStringFromUTF8String(key);
      attribute->enumValues.set(wideKey, json_text_or_empty(value));
      // The converted key belongs to this loop and is freed once set has returned.
      MemFree(wideKey);
   }
}
} // namespace

// The caller owns the returned object. Empty name, display name and script become JSON null, and
// type codes become names through TypeName.
json_t *AssetAttributeToJson(const AssetAttribute &attribute)
{
   json_t *enumMap = json_object();
   for (auto entry : attribute.enumValues)
   {
      char *key = UTF8StringFromWideString(entry.key);
      json_object_set_new(enumMap, key, json_string_w(entry.value));
      MemFree(key);
   }
   json_t *json = json_object();
   json_object_set_new(json, "name", TextOrNull(attribute.name));
   json_object_set_new(json, "displayName", TextOrNull(attribute.displayName));
   json_object_set_new(json, "dataType", json_string(TypeName(ASSET_DATA_TYPE_NAMES, static_cast<uint32_t>(attribute.dataType))));
   json_object_set_new(json, "isMandatory", json_boolean(attribute.isMandatory));
   json_object_set_new(json, "isUnique", json_boolean(attribute.isUnique));
   json_object_set_new(json, "isHidden", json_boolean(attribute.isHidden));
   json_object_set_new(json, "autofillScript", TextOrNull(attribute.autofillScript));
   json_object_set_new(json, "rangeMin", json_integer(attribute.rangeMin));
   json_object_set_new(json, "rangeMax", json_integer(attribute.rangeMax));
   json_object_set_new(json, "systemType", json_string(TypeName(ASSET_SYSTEM_TYPE_NAMES, static_cast<uint32_t>(attribute.systemType))));
   json_object_set_new(json, "enumMap", enumMap);
   return json;
}

// The name is not read, even if the JSON has one, so the caller must set it. Members that are
// absent keep whatever the attribute held on entry.
void UpdateAssetAttributeFromJson(json_t *json, AssetAttribute *attribute)
{
   ReadText(json, "displayName", &attribute->displayName);
   attribute->dataType = static_cast<AMDataType>(
       TypeFromJson(json_object_get(json, "dataType"), ASSET_DATA_TYPE_NAMES, static_cast<uint32_t>(attribute->dataType)));
   ReadFlag(json, "isMandatory", &attribute->isMandatory);
   ReadFlag(json, "isUnique", &attribute->isUnique);
   ReadFlag(json, "isHidden", &attribute->isHidden);
   // The script has its own presence test because it must go through SetAssetAttributeScript and
   // not be assigned by ReadText.
   if (json_object_get(json, "autofillScript") != nullptr)
      SetAssetAttributeScript(attribute, json_object_get_text(json, "autofillScript"));
   ReadBound(json, "rangeMin", &attribute->rangeMin);
   ReadBound(json, "rangeMax", &attribute->rangeMax);
   attribute->systemType = static_cast<AMSystemType>(
       TypeFromJson(json_object_get(json, "systemType"), ASSET_SYSTEM_TYPE_NAMES, static_cast<uint32_t>(attribute->systemType)));
   ReadEnumMap(json_object_get(json, "enumMap"), attribute);
}

json_t *GetAssetManagementSchemaAsJson()
{
   json_t *array = json_array();
   for (const AssetAttribute &attribute : GetAssetAttributes())
      json_array_append_new(array, AssetAttributeToJson(attribute));
   return array;
}

// An unknown name gives a null pointer and not a JSON null, so callers must test for it. Otherwise
// the caller owns the result.
json_t *GetAssetAttributeAsJson(const wchar_t *name)
{
   AssetAttribute attribute;
   return FindAssetAttribute(name, &attribute) ? AssetAttributeToJson(attribute) : nullptr;
}

void ExportAssetManagementSchema(json_t *array, const StringList &names)
{
   for (int i = 0; i < names.size(); i++)
   {
      json_t *json = GetAssetAttributeAsJson(names.get(i));
      // Unknown names are left out of the export, so the array can be shorter than the list.
      if (json != nullptr)
         json_array_append_new(array, json);
   }
}

uint32_t CreateAssetAttributeFromJSON(json_t *json)
{
   AssetAttribute attribute;
   attribute.name = json_object_get_text(json, "name");
   // With an invalid name the other members are not parsed. AddAssetAttribute checks the name
   // again and supplies RCC_INVALID_OBJECT_NAME, so the error code is chosen in one place.
   if (IsValidAssetAttributeName(attribute.name.cstr()))
      UpdateAssetAttributeFromJson(json, &attribute);
   return AddAssetAttribute(attribute).rcc;
}

// The lambda runs inside ChangeAssetAttribute on a copy of the stored definition, so members
// missing from the body keep their stored values. The attribute changed is the one given by the
// name argument, whatever name the body holds.
uint32_t UpdateAssetAttributeFromJSON(const wchar_t *name, json_t *json)
{
   return ChangeAssetAttribute(name, [json](AssetAttribute *attribute) { UpdateAssetAttributeFromJson(json, attribute); }).rcc;
}

uint32_t DeleteAssetAttribute(const wchar_t *name)
{
   return RemoveAssetAttribute(name).rcc;
}
