// What the asset schema's sources share: the rows of one definition in
// am_attributes and am_enum_values, and the debug tag of asset management.
#pragma once

#include "ovcore-business-asset-schema.h"

#include <functional>

constexpr const wchar_t *ASSET_MANAGEMENT_TAG = L"am";

// Writes the definition's row (update or insert) and its enum values in one
// transaction; false, rolled back, on any failure.
bool SaveAssetAttributeRows(const AssetAttribute &attribute);
// Deletes the definition's rows and every asset's stored value of it in one
// transaction; false, rolled back, on any failure.
bool DeleteAssetAttributeRows(const wchar_t *name);
// Hands each stored definition, enum values read for Enum attributes, to
// take; nothing when the attribute query or the enum query cannot run.
bool ReadAssetAttributeRows(const std::function<void(AssetAttribute &&)> &take);
// Puts every stored definition into the schema; the number it then holds.
int LoadAssetAttributes();
