// The asset attribute schema changed one definition at a time: created, updated or removed, each
// decided and written under the schema's write lock, memory changed only once the database took it.
#include "ovcore-business-asset-schema-messages.h"

#include <ovrcc.h>

// Each operation opens an AssetSchemaEdit, looks the name up, stores or removes the definition,
// and returns an AssetSchemaChange with the result code. Its before and after parts show what
// happened: a successful addition fills only after, a removal only before, and an update both.
AssetSchemaChange AddAssetAttribute(const AssetAttribute &attribute)
{
   AssetSchemaChange change{RCC_SUCCESS, attribute.name, std::nullopt, std::nullopt};
   if (!IsValidAssetAttributeName(attribute.name.cstr()))
   {
      change.rcc = RCC_INVALID_OBJECT_NAME;
      return change;
   }
   AssetSchemaEdit edit;
   AssetAttribute existing;
   if (edit.find(attribute.name, &existing))
      change.rcc = RCC_ASSET_ATTRIBUTE_EXISTS;
   else if (!edit.store(attribute))
      change.rcc = RCC_DB_FAILURE;
   else
      change.after = attribute;
   return change;
}

// The callback edits a copy, which then replaces the stored definition. If the store fails, before
// is filled but after stays empty.
AssetSchemaChange ChangeAssetAttribute(const wchar_t *name, const std::function<void(AssetAttribute *)> &apply)
{
   AssetSchemaChange change{RCC_SUCCESS, name, std::nullopt, std::nullopt};
   AssetSchemaEdit edit;
   AssetAttribute attribute;
   if (!edit.find(name, &attribute))
   {
      change.rcc = RCC_UNKNOWN_ASSET_ATTRIBUTE;
      return change;
   }
   // Copied before apply runs, as apply changes the same variable.
   change.before = attribute;
   apply(&attribute);
   // Put back after the callback, so an update can never rename an attribute or overwrite a
   // different one.
   attribute.name = name;
   if (!edit.store(attribute))
      change.rcc = RCC_DB_FAILURE;
   else
      change.after = attribute;
   return change;
}

AssetSchemaChange RemoveAssetAttribute(const wchar_t *name)
{
   AssetSchemaChange change{RCC_SUCCESS, name, std::nullopt, std::nullopt};
   AssetSchemaEdit edit;
   AssetAttribute attribute;
   if (!edit.find(name, &attribute))
      change.rcc = RCC_UNKNOWN_ASSET_ATTRIBUTE;
   else if (!edit.remove(name))
      change.rcc = RCC_DB_FAILURE;
   else
      change.before = attribute;
   return change;
}
