// The asset attribute schema: the attributes an asset may carry as
// properties, with the rule each property value must pass, whether every
// asset must have it or no two assets may share a value, and the role it
// plays in identifying devices.
//
// So far the schema lives in memory only: the attribute table is not in the
// database yet, so nothing loads or saves definitions, and attributes come
// from RegisterAssetAttribute and client requests. Autofill scripts are kept
// as their source and not run.
//
// Thread-safety: any thread; one writer-preferring lock guards the schema,
// and no call holds it while it looks at assets. Callers get copies.
#pragma once

#include <ovstring.h>
#include <ovstrmap.h>
#include <ovstrset.h>

#include <cstdint>
#include <utility>
#include <vector>

class StringList;
typedef struct json_t json_t;

enum class AMDataType : uint32_t
{
   STRING = 0,
   INTEGER = 1,
   NUMBER = 2,
   BOOLEAN = 3,
   ENUM = 4,
   MAC_ADDRESS = 5,
   IP_ADDRESS = 6,
   UUID = 7,
   OBJECT_REFERENCE = 8,
   DATE = 9
};

enum class AMSystemType : uint32_t
{
   NONE = 0,
   SERIAL = 1,
   IP_ADDRESS = 2,
   MAC_ADDRESS = 3,
   VENDOR = 4,
   MODEL = 5
};

struct AssetAttribute
{
   String name{};
   String displayName{};
   AMDataType dataType = AMDataType::STRING;
   bool isMandatory = false;
   bool isUnique = false;
   bool isHidden = false;
   String autofillScript{};
   // Both bounds apply when either is not 0: a length for texts, a value
   // for numbers.
   int32_t rangeMin = 0;
   int32_t rangeMax = 0;
   AMSystemType systemType = AMSystemType::NONE;
   // Allowed values of an Enum attribute, each with its display name.
   StringMap enumValues{};
};

// A client result code with the reason for a refusal (empty on success).
using AssetResult = std::pair<uint32_t, String>;

// Adds the definition, replacing one of the same name.
void RegisterAssetAttribute(const AssetAttribute &attribute);
void ClearAssetAttributes();
// Adds the definition; false, the schema unchanged, when the name is taken.
bool AddAssetAttribute(const AssetAttribute &attribute);
// Replaces the definition of that name, copying the old one to before;
// false for a name not in the schema.
bool ReplaceAssetAttribute(const AssetAttribute &attribute, AssetAttribute *before);
// Removes the definition, copying it to removed; false for a name not in
// the schema.
bool RemoveAssetAttribute(const wchar_t *name, AssetAttribute *removed);

// All attribute names, or those of mandatory attributes; new for the caller.
StringSet *GetAssetAttributeNames(bool mandatoryOnly);
// The name of the first attribute of that system type, empty when none.
String GetAssetAttributeNameBySystemType(AMSystemType systemType);
// A copy of the definition; false for a name not in the schema.
bool FindAssetAttribute(const wchar_t *name, AssetAttribute *attribute);
// Copies of every definition, in schema order.
std::vector<AssetAttribute> GetAssetAttributes();
// Appends the export records of the named attributes; the attributes have no
// export form yet, so nothing is appended.
void ExportAssetManagementSchema(json_t *array, const StringList &names);

// RCC_UNKNOWN_ATTRIBUTE ("No such attribute") for a name not in the schema,
// RCC_VALIDATION_ERROR with the reason when the value breaks the attribute's
// rule or, for a unique attribute, another asset holds the same value.
AssetResult ValidateAssetPropertyValue(const wchar_t *name, const wchar_t *value);
// A calendar date written as the number YYYYMMDD, from 1900 on.
bool IsValidAssetDate(uint32_t date);
