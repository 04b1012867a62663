// An object's custom attributes for listings, JSON and scripts: "$$" names hidden, structured
// values as maps and arrays, and a single value read by a script as a boolean when it is
// "true" or "false".
#include "ovsrv-nobject.h"

#include "attribute-json.h"

#include <ovsl.h>
#include <ovunicode.h>

#include <ovregex.h>

// Nesting depth of structured values turned into script values.
static const int SCRIPT_JSON_DEPTH = 16;

// "$$" names are the server's own and hidden from listings.
static bool IsHiddenName(const wchar_t *attrName)
{
   return attrName[0] == L'$' && attrName[1] == L'$';
}

StringMap *NObject::getCustomAttributes(AttributeFilter filter, void *context) const
{
   StringMap *result = new StringMap();
   customAttributeLock.lock();
   for (KeyValuePair<CustomAttribute> a : customAttributes)
      if (filter == nullptr || filter(a.key, a.value, context))
         result->set(a.key, a.value->value.cstr());
   customAttributeLock.unlock();
   return result;
}

static bool MatchesRegexp(const wchar_t *attrName, const CustomAttribute *, void *context)
{
   return static_cast<const WideRegex *>(context)->matches(attrName);
}

StringMap *NObject::getCustomAttributes(const wchar_t *regexp) const
{
   if (regexp == nullptr)
      return getCustomAttributes(nullptr, nullptr);
   WideRegex pattern(regexp, false);
   if (!pattern.isValid())
      return new StringMap();
   return getCustomAttributes(MatchesRegexp, &pattern);
}

json_t *NObject::getCustomAttributesAsJson(AttributeFilter filter, void *context) const
{
   json_t *json = json_object();
   customAttributeLock.lock();
   for (KeyValuePair<CustomAttribute> a : customAttributes)
   {
      if (IsHiddenName(a.key) || (filter != nullptr && !filter(a.key, a.value, context)))
         continue;
      char utf8Name[256];
      wchar_to_utf8(a.key, -1, utf8Name, sizeof(utf8Name));
      json_object_set_new(json, utf8Name, a.value->valueToJson());
   }
   customAttributeLock.unlock();
   return json;
}

// A structured value becomes the script's map or array; null when the text
// is not a JSON object or array.
static OVSL_Value *StructuredScriptValue(OVSL_VM *vm, const CustomAttribute &attr)
{
   if (!attr.isJson())
      return nullptr;
   json_t *json = ParseStructuredValue(attr.value.cstr());
   if (json == nullptr)
      return nullptr;
   OVSL_Value *value = vm->createValueFromJson(json, SCRIPT_JSON_DEPTH);
   json_decref(json);
   return value;
}

// The first letter spares most values the comparisons.
static OVSL_Value *AttributeScriptValue(OVSL_VM *vm, const CustomAttribute &attr)
{
   OVSL_Value *value = StructuredScriptValue(vm, attr);
   if (value != nullptr)
      return value;
   const wchar_t *text = attr.value.cstr();
   if (text[0] == L't' && wcscmp(text, L"true") == 0)
      return vm->createValue(true);
   if (text[0] == L'f' && wcscmp(text, L"false") == 0)
      return vm->createValue(false);
   return vm->createValue(text, attr.value.length());
}

// Names are nearly always short ASCII, which needs no decoding.
template <size_t Size> static void NameToWide(const char *name, wchar_t (&buffer)[Size])
{
   for (size_t i = 0; i < Size - 1; i++)
   {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (c >= 0x80)
         break;
      buffer[i] = c;
      if (c == 0)
         return;
   }
   utf8_to_wchar(name, -1, buffer, Size);
}

OVSL_Value *NObject::computedAttributeForOVSL(OVSL_VM *vm, const wchar_t *attrName) const
{
   wchar_t *computed;
   bool isAllocated;
   if (!getObjectAttribute(attrName, &computed, &isAllocated))
      return nullptr;
   OVSL_Value *value = vm->createValue(static_cast<const wchar_t *>(computed));
   if (isAllocated)
      MemFree(computed);
   return value;
}

OVSL_Value *NObject::getCustomAttributeForOVSL(OVSL_VM *vm, const wchar_t *attrName) const
{
   if (IsHiddenName(attrName))
      return nullptr;
   customAttributeLock.lock();
   const CustomAttribute *attr = customAttributes.get(attrName);
   OVSL_Value *value = (attr != nullptr) ? AttributeScriptValue(vm, *attr) : computedAttributeForOVSL(vm, attrName);
   customAttributeLock.unlock();
   return value;
}

OVSL_Value *NObject::getCustomAttributeForOVSL(OVSL_VM *vm, const char *name) const
{
   if (name[0] == '$' && name[1] == '$')
      return nullptr;
   // A script asking for its context object's attribute has hashed the name
   // as the map does, where the name is ASCII.
   uint32_t hash;
   const OVSL_Identifier *asked = vm->askedAttributeName(name, &hash);
   bool hashed = (asked != nullptr) && asked->isAscii();
   customAttributeLock.lock();
   const CustomAttribute *attr = hashed ? customAttributes.getByAsciiKey(name, asked->length, hash) : customAttributes.getByUtf8(name);
   OVSL_Value *value;
   if (attr != nullptr)
   {
      value = AttributeScriptValue(vm, *attr);
   }
   else
   {
      wchar_t wideName[128];
      NameToWide(name, wideName);
      value = computedAttributeForOVSL(vm, wideName);
   }
   customAttributeLock.unlock();
   return value;
}

OVSL_Value *NObject::getCustomAttributesForOVSL(OVSL_VM *vm) const
{
   OVSL_HashMap *map = new OVSL_HashMap(vm);
   customAttributeLock.lock();
   for (KeyValuePair<CustomAttribute> a : customAttributes)
   {
      if (IsHiddenName(a.key))
         continue;
      OVSL_Value *value = StructuredScriptValue(vm, *a.value);
      map->set(a.key, (value != nullptr) ? value : vm->createValue(a.value->value.cstr()));
   }
   customAttributeLock.unlock();
   return vm->createValue(map);
}
