// The configuration import of asset attributes into the schema, from the JSON form and from the
// configuration-file form.
#include "ovcore-business-asset-schema-messages.h"
#include "ovcore-business-asset-schema-transfer.h"
#include "ovcore-events-import.h"

#include "ovcore-events-imported-script.h"

#include <ovconfig.h>
#include <ovjson.h>

#include <jansson.h>

#include <memory>

namespace
{
// Both import forms open one AssetSchemaEdit for the whole list and go through it record by
// record. Each record passes the same steps: the name is checked, an existing attribute is skipped
// or overwritten as replace says, a full definition is built, and StoreImported writes it. A bad
// or failing record is logged and the loop goes on, so one import can succeed in part.
const wchar_t *const ASSET_IMPORT_LABEL = L"ImportAssetManagementSchema()";

// A found name under the same edit is overwritten only when replace.
bool SkipsExisting(const AssetSchemaEdit &edit, const String &name, bool replace, ImportContext *context, bool *exists)
{
   // Needed only to receive what find returns. The caller gets the exists flag whether or not the
   // record is skipped, and uses it to word its log line.
   AssetAttribute existing;
   *exists = edit.find(name, &existing);
   if (*exists && !replace)
   {
      context->log(IMPORT_LOG_INFO, ASSET_IMPORT_LABEL, L"Found existing asset attribute \"%ls\" (skipping)", name.cstr());
      return true;
   }
   return false;
}

// A failed store is logged and not returned, so the remaining records are still tried.
void StoreImported(AssetSchemaEdit *edit, const AssetAttribute &attribute, ImportContext *context)
{
   if (!edit->store(attribute))
      context->log(IMPORT_LOG_ERROR, ASSET_IMPORT_LABEL, L"Failed to save asset attribute \"%ls\" to database", attribute.name.cstr());
}

void ImportJsonRecord(AssetSchemaEdit *edit, json_t *record, bool replace, ImportContext *context)
{
   // Starts as a new definition, not as a copy of the stored one. When replace overwrites an
   // attribute, a member left out of the record therefore gets the default of a new attribute, not
   // the value stored before.
   AssetAttribute attribute;
   attribute.name = json_object_get_text(record, "name");
   if (attribute.name.isEmpty())
   {
      context->log(IMPORT_LOG_ERROR, ASSET_IMPORT_LABEL, L"No name specified for asset attribute");
      return;
   }
   // Checked before the schema lookup, so a malformed name never reaches the edit.
   if (!IsValidAssetAttributeName(attribute.name))
   {
      context->log(IMPORT_LOG_ERROR, ASSET_IMPORT_LABEL, L"Invalid name format for asset attribute \"%ls\"", attribute.name.cstr());
      return;
   }
   bool exists;
   if (SkipsExisting(*edit, attribute.name, replace, context, &exists))
      return;
   context->log(IMPORT_LOG_INFO, ASSET_IMPORT_LABEL, exists ? L"Asset attribute \"%ls\" updated" : L"Asset attribute \"%ls\" created",
                attribute.name.cstr());
   UpdateAssetAttributeFromJson(record, &attribute);
   StoreImported(edit, attribute, context);
}

// Builds the definition from scratch, so nothing of an attribute being overwritten carries over.
// The name comes from the caller, which has already checked it.
AssetAttribute AttributeFromEntry(const ConfigEntry &entry, const String &name, bool scriptsCurrent)
{
   AssetAttribute a;
   a.name = name;
   a.displayName = entry.getSubEntryValue(L"displayName", 0, L"");
   a.dataType = static_cast<AMDataType>(entry.getSubEntryValueAsUInt(L"dataType"));
   a.isMandatory = entry.getSubEntryValueAsBoolean(L"mandatory");
   a.isUnique = entry.getSubEntryValueAsBoolean(L"unique");
   a.isHidden = entry.getSubEntryValueAsBoolean(L"hidden");
   // The script text goes through ImportedScript together with scriptsCurrent before it is set;
   // the JSON form has no such step.
   SetAssetAttributeScript(&a, ImportedScript(entry.getSubEntryValue(L"script"), scriptsCurrent));
   a.rangeMin = entry.getSubEntryValueAsInt(L"rangeMin");
   a.rangeMax = entry.getSubEntryValueAsInt(L"rangeMax");
   a.systemType = static_cast<AMSystemType>(entry.getSubEntryValueAsUInt(L"systemType"));
   ConfigEntry *values = entry.findEntry(L"enumValues");
   // The enumValues section is optional, and without it the definition is returned with no enum
   // values.
   if (values == nullptr)
      return a;
   std::unique_ptr<ObjectArray<ConfigEntry>> items = values->getOrderedSubEntries(L"enumValue*");
   for (int i = 0; i < items->size(); i++)
   {
      const wchar_t *value = items->get(i)->getSubEntryValue(L"name");
      // The name element becomes the key of the enum map and the value element what it maps to. An
      // item without a name has no key and is left out.
      if (value != nullptr)
         a.enumValues.set(value, items->get(i)->getSubEntryValue(L"value", 0, L""));
   }
   return a;
}

void ImportEntry(AssetSchemaEdit *edit, const ConfigEntry &entry, bool replace, ImportContext *context, bool scriptsCurrent)
{
   const wchar_t *name = entry.getSubEntryValue(L"name");
   // A missing name is null here, unlike in the JSON form, so it is caught before the name is
   // checked or logged.
   if (name == nullptr)
   {
      context->log(IMPORT_LOG_ERROR, ASSET_IMPORT_LABEL, L"No name specified");
      return;
   }
   if (!IsValidAssetAttributeName(name))
   {
      context->log(IMPORT_LOG_ERROR, ASSET_IMPORT_LABEL, L"Invalid name format");
      return;
   }
   bool exists;
   if (SkipsExisting(*edit, name, replace, context, &exists))
      return;
   context->log(IMPORT_LOG_INFO, ASSET_IMPORT_LABEL,
                exists ? L"Found existing asset attribute \"%ls\" (overwrite)" : L"Asset attribute \"%ls\" created", name);
   StoreImported(edit, AttributeFromEntry(entry, name, scriptsCurrent), context);
}
} // namespace

// The edit lives until the loop ends, so the schema's write lock spans the whole import. A null or
// non-array records value counts as an empty array in jansson and imports nothing.
void ImportAssetManagementSchema(json_t *records, bool replace, ImportContext *context)
{
   AssetSchemaEdit edit;
   size_t i;
   json_t *record;
   json_array_foreach(records, i, record)
   {
      // Elements that are not JSON objects are passed over without a log line.
      if (json_is_object(record))
         ImportJsonRecord(&edit, record, replace, context);
   }
}

void ImportAssetManagementSchema(const ConfigEntry &section, bool replace, ImportContext *context, bool scriptsCurrent)
{
   AssetSchemaEdit edit;
   // The array must outlive the loop, as ImportEntry gets references to entries reached through
   // it.
   std::unique_ptr<ObjectArray<ConfigEntry>> entries = section.getOrderedSubEntries(L"attribute*");
   for (int i = 0; i < entries->size(); i++)
      ImportEntry(&edit, *entries->get(i), replace, context, scriptsCurrent);
}
