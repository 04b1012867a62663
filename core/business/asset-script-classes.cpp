// What scripts see of assets: the script class "Asset" on the asset's link,
// component and last change, and "AssetProperties", which answers each
// property by its attribute name as the schema types it.
#include "ovcore-business-asset-script.h"

#include "ovcore-business-asset.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"

#include <ovsl-vm.h>
#include <ovunicode.h>

#include <cwchar>
#include <cwctype>

OVSL_AssetClass g_ovslAssetClass;
OVSL_AssetPropertiesClass g_ovslAssetPropertiesClass;

// Longest attribute name a script can ask for.
#define MAX_ASSET_PROPERTY_NAME 127

namespace
{
using Object = std::shared_ptr<NetObj>;

// The cast is unchecked, so this is only for objects that are known to be assets.
const Asset &ScriptAsset(const Object &o)
{
   return static_cast<const Asset &>(*o);
}

OVSL_Value *LinkedObjectValue(const Object &o, OVSL_VM *vm)
{
   uint32_t id = ScriptAsset(o).getLinkedObjectId();
   std::shared_ptr<NetObj> object = (id != 0) ? FindObjectById(id, -1) : nullptr;
   // An asset without a link, a linked object that no longer exists and one the script may not
   // read all give the same null value, so a script can't tell these cases apart.
   if ((object == nullptr) || !vm->validateAccess(0, OBJECT_ACCESS_READ, object.get()))
      return vm->createValue();
   return object->createOVSLObject(vm);
}

OVSL_Value *AssetPropertiesValue(const Object &o, OVSL_VM *vm)
{
   // The script object gets its own shared pointer on the heap, which keeps the asset alive as
   // long as the script holds the object; onObjectDelete frees it.
   return vm->createObjectValue(&g_ovslAssetPropertiesClass, new std::shared_ptr<NetObj>(o));
}

const OVSL_AttributeReader<Object> s_assetScriptAttributes[] = {
    {"componentSerial", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ScriptAsset(o).getLinkedComponentId().cstr()); }},
    {"isComponent", [](const Object &o, OVSL_VM *vm) { return vm->createValue(!ScriptAsset(o).getLinkedComponentId().isEmpty()); }},
    {"lastUpdateTimestamp",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(ScriptAsset(o).getLastUpdateTimestamp())); }},
    {"lastUpdateUserId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ScriptAsset(o).getLastUpdateUserId()); }},
    {"linkedObject", LinkedObjectValue},
    {"linkedObjectId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ScriptAsset(o).getLinkedObjectId()); }},
    {"properties", AssetPropertiesValue},
};

// Takes the three words in either case, or a number other than zero: "Yes", "1" and "0.5" are
// true, while "0", "off" and "1 item" are false.
bool IsTrueAssetValue(const wchar_t *text)
{
   static const wchar_t *const TRUE_WORDS[] = {L"yes", L"true", L"on"};
   for (const wchar_t *word : TRUE_WORDS)
      if (!wcscasecmp(text, word))
         return true;
   wchar_t *end;
   double number = wcstod(text, &end);
   // The first test rejects text in which no number was found, the second one text that goes on
   // after the number.
   return (end != text) && (*end == 0) && (number != 0);
}
} // namespace

OVSL_Value *Asset::getPropertyValueForOVSL(OVSL_VM *vm, const wchar_t *propertyName) const
{
   AssetAttribute attribute;
   // The two empty results differ: nullptr says that the schema has no such attribute, while the
   // null value below says that the attribute exists but this asset has no value for it. The
   // lookup also has to stay ahead of the mutex, since the schema lock must not be requested while
   // an asset is locked.
   if (!FindAssetAttribute(propertyName, &attribute))
      return nullptr;
   LockGuard guard(m_mutex);
   // This points into the property map, so the mutex must be held until the script value has been
   // built.
   const wchar_t *value = m_properties.get(propertyName);
   if (value == nullptr)
      return vm->createValue();
   return (attribute.dataType == AMDataType::BOOLEAN) ? vm->createValue(IsTrueAssetValue(value)) : vm->createValue(value);
}

OVSL_Value *Asset::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslAssetClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_AssetClass::OVSL_AssetClass()
{
   setName(L"Asset");
}

OVSL_Value *OVSL_AssetClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // Attributes common to all objects are tried first, so one of them would hide an entry of the
   // same name in the table.
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_assetScriptAttributes);
}

OVSL_AssetPropertiesClass::OVSL_AssetPropertiesClass()
{
   setName(L"AssetProperties");
}

OVSL_Value *OVSL_AssetPropertiesClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   auto asset = static_cast<const std::shared_ptr<NetObj> *>(object->getData());
   // Without an asset there is no value to return. A name beginning with '?' then makes the class
   // register the current attribute names of the schema, hidden ones included, so that they become
   // known to it.
   if ((asset == nullptr) || (*asset == nullptr))
   {
      if (name.value[0] == '?')
      {
         std::unique_ptr<StringSet> names(GetAssetAttributeNames(false));
         for (const wchar_t *attributeName : *names)
         {
            char *utf8 = UTF8StringFromWideString(attributeName);
            registerAttribute(utf8);
            MemFree(utf8);
         }
      }
      return nullptr;
   }
   // Creating a value takes a virtual machine, so an object without one can't answer.
   if (object->vm() == nullptr)
      return nullptr;
   wchar_t propertyName[MAX_ASSET_PROPERTY_NAME + 1] = {};
   utf8_to_wchar(name.value, -1, propertyName, MAX_ASSET_PROPERTY_NAME + 1);
   // The last element is set to zero whatever the conversion did, so a name that fills the buffer
   // still ends. At most 127 characters take part in the lookup.
   propertyName[MAX_ASSET_PROPERTY_NAME] = 0;
   return static_cast<const Asset &>(**asset).getPropertyValueForOVSL(object->vm(), propertyName);
}

void OVSL_AssetPropertiesClass::onObjectDelete(OVSL_Object *object)
{
   // Deletes only this object's shared pointer; the asset itself lives on while others refer to
   // it.
   delete static_cast<std::shared_ptr<NetObj> *>(object->getData());
}
