// The asset attribute schema: the attributes an asset may carry as
// properties, with the rule each property value must pass, whether every
// asset must have it or no two assets may share a value, and the role it
// plays in identifying devices.
//
// The schema is loaded from am_attributes and am_enum_values at activation
// and changed only after the database took the change: a create, update,
// import or delete whose write fails leaves memory as it was.
//
// Thread-safety: any thread; one writer-preferring lock guards the schema.
// It is taken before any object's lock and never while one is held; a
// change holds it across its database work. Callers get copies.
#pragma once

#include <ovstring.h>
#include <ovstrmap.h>
#include <ovstrset.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class OVSL_Program;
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
   // Trimmed; empty when there is none. The program is null when there is
   // no script or it did not compile (the compiler reported why).
   String autofillScript{};
   std::shared_ptr<OVSL_Program> autofillProgram{};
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

// Replaces the script and compiles it as "AMAutoFill::<name>".
void SetAssetAttributeScript(AssetAttribute *attribute, const wchar_t *source);
// Whether the name matches "^[A-Za-z$_][A-Za-z0-9$_]*$".
bool IsValidAssetAttributeName(const wchar_t *name);

// The schema in memory alone, for a schema given rather than stored:
// adds the definition, replacing one of the same name.
void RegisterAssetAttribute(const AssetAttribute &attribute);
void ClearAssetAttributes();

// Told of each change the schema took, while its write lock is held: the
// definition saved, or the name of the one deleted (then changed is null).
// The client sessions register it, as the layer that can reach clients.
typedef void (*AssetSchemaNotifier)(const AssetAttribute *changed, const wchar_t *deletedName);
void SetAssetSchemaNotifier(AssetSchemaNotifier notifier);

// The schema under its write lock for as long as the edit lives, so that a
// look and the change it decides are one step. Each change writes the
// database first; a failed write leaves memory unchanged.
class AssetSchemaEdit
{
 public:
   AssetSchemaEdit();
   ~AssetSchemaEdit();
   AssetSchemaEdit(const AssetSchemaEdit &) = delete;
   AssetSchemaEdit &operator=(const AssetSchemaEdit &) = delete;

   // A copy of the definition; false for a name not in the schema.
   bool find(const wchar_t *name, AssetAttribute *attribute) const;
   // Saves the definition and puts it in place of one of the same name,
   // then tells the notifier; false when the database refused it.
   bool store(const AssetAttribute &attribute);
   // Deletes the definition's rows and every asset's value of it (stored
   // and in memory), then tells the notifier; false when the database
   // refused it.
   bool remove(const wchar_t *name);
};

// All attribute names, or those of mandatory attributes; new for the caller.
StringSet *GetAssetAttributeNames(bool mandatoryOnly);
// The name of the first attribute of that system type, empty when none.
String GetAssetAttributeNameBySystemType(AMSystemType systemType);
// A copy of the definition; false for a name not in the schema.
bool FindAssetAttribute(const wchar_t *name, AssetAttribute *attribute);
// Copies of every definition, in schema order.
std::vector<AssetAttribute> GetAssetAttributes();
// The display name, or the name when it has none or is not in the schema.
String GetAssetAttributeDisplayName(const wchar_t *name);
// False for a name not in the schema.
bool IsMandatoryAssetProperty(const wchar_t *name);
bool IsBooleanAssetProperty(const wchar_t *name);
// Whether the schema has an attribute of this name; false for null.
bool IsValidAssetPropertyName(const wchar_t *name);
// Appends the JSON form of each named attribute; unknown names are skipped.
void ExportAssetManagementSchema(json_t *array, const StringList &names);

// RCC_UNKNOWN_ATTRIBUTE ("No such attribute") for a name not in the schema,
// RCC_VALIDATION_ERROR with the reason when the value is longer than the
// 2000 characters a stored value holds, breaks the attribute's rule or, for
// a unique attribute, another asset holds the same value.
AssetResult ValidateAssetPropertyValue(const wchar_t *name, const wchar_t *value);
// A calendar date written as the number YYYYMMDD, from 1900 on.
bool IsValidAssetDate(uint32_t date);
