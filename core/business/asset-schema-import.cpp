// The configuration import of asset attributes into the schema.
#include "ovcore-business-asset-schema-names.h"
#include "ovcore-business-asset-schema-transfer.h"
#include "ovcore-business-asset-schema.h"
#include "ovcore-events-import.h"

#include <ovjson.h>
#include <ovunicode.h>

#include <jansson.h>

#include <cwctype>

namespace
{
const wchar_t *const ASSET_IMPORT_LABEL = L"ImportAssetManagementSchema()";

bool IsValidAttributeName(const wchar_t *name)
{
   if ((*name == 0) || !(iswalpha(*name) || (*name == L'$') || (*name == L'_')) || (*name > 0x7F))
      return false;
   for (const wchar_t *c = name + 1; *c != 0; c++)
   {
      if ((*c > 0x7F) || !(iswalnum(*c) || (*c == L'$') || (*c == L'_')))
         return false;
   }
   return true;
}

AssetAttribute AttributeFromRecord(json_t *record, const String &name)
{
   AssetAttribute a;
   a.name = name;
   a.displayName = json_object_get_text(record, "displayName");
   a.dataType = static_cast<AMDataType>(json_enum_or(json_object_get(record, "dataType"), ASSET_DATA_TYPE_NAMES, 10, 0));
   a.isMandatory = json_boolean_or(json_object_get(record, "isMandatory"), false);
   a.isUnique = json_boolean_or(json_object_get(record, "isUnique"), false);
   a.isHidden = json_boolean_or(json_object_get(record, "isHidden"), false);
   a.autofillScript = json_object_get_text(record, "autofillScript");
   a.rangeMin = static_cast<int32_t>(json_object_get_integer_or(record, "rangeMin", 0));
   a.rangeMax = static_cast<int32_t>(json_object_get_integer_or(record, "rangeMax", 0));
   a.systemType = static_cast<AMSystemType>(json_enum_or(json_object_get(record, "systemType"), ASSET_SYSTEM_TYPE_NAMES, 6, 0));
   const char *key;
   json_t *value;
   json_object_foreach(json_object_get(record, "enumMap"), key, value)
   {
      wchar_t *wideKey = WideStringFromUTF8String(key);
      a.enumValues.set(wideKey, json_text_or_empty(value));
      MemFree(wideKey);
   }
   return a;
}

void ImportAttribute(json_t *record, bool replace, ImportContext *context)
{
   String name = json_object_get_text(record, "name");
   if (name.isEmpty())
   {
      context->log(IMPORT_LOG_ERROR, ASSET_IMPORT_LABEL, L"No name specified for asset attribute");
      return;
   }
   if (!IsValidAttributeName(name.cstr()))
   {
      context->log(IMPORT_LOG_ERROR, ASSET_IMPORT_LABEL, L"Invalid name format for asset attribute \"%ls\"", name.cstr());
      return;
   }
   AssetAttribute attribute = AttributeFromRecord(record, name);
   AssetAttribute before;
   if (AddAssetAttribute(attribute))
      context->log(IMPORT_LOG_INFO, ASSET_IMPORT_LABEL, L"Asset attribute \"%ls\" created", name.cstr());
   else if (!replace)
      context->log(IMPORT_LOG_INFO, ASSET_IMPORT_LABEL, L"Found existing asset attribute \"%ls\" (skipping)", name.cstr());
   else if (ReplaceAssetAttribute(attribute, &before))
      context->log(IMPORT_LOG_INFO, ASSET_IMPORT_LABEL, L"Asset attribute \"%ls\" updated", name.cstr());
}
} // namespace

void ImportAssetManagementSchema(json_t *records, bool replace, ImportContext *context)
{
   size_t i;
   json_t *record;
   json_array_foreach(records, i, record)
   {
      if (json_is_object(record))
         ImportAttribute(record, replace, context);
   }
}
