// Reading an object's custom attributes: its own value, else the one the object computes, as
// text or copies, and its own value as a number or a boolean with a default.
#include "ovsrv-nobject.h"

#include <ovtext.h>

bool NObject::readOwnAttribute(const wchar_t *attrName, SharedString *value) const
{
   customAttributeLock.lock();
   const CustomAttribute *attr = customAttributes.get(attrName);
   if (attr != nullptr)
      *value = attr->value;
   customAttributeLock.unlock();
   return attr != nullptr;
}

wchar_t *NObject::getCustomAttribute(const wchar_t *attrName, wchar_t *buffer, size_t size) const
{
   SharedString own;
   if (readOwnAttribute(attrName, &own))
   {
      wcslcpy(buffer, own.cstr(), size);
      return buffer;
   }
   wchar_t *value;
   bool isAllocated;
   if (!getObjectAttribute(attrName, &value, &isAllocated))
      return nullptr;
   wcslcpy(buffer, value, size);
   if (isAllocated)
      MemFree(value);
   return buffer;
}

SharedString NObject::getCustomAttribute(const wchar_t *attrName) const
{
   SharedString own;
   if (readOwnAttribute(attrName, &own))
      return own;
   wchar_t *value;
   bool isAllocated;
   if (!getObjectAttribute(attrName, &value, &isAllocated))
      return SharedString();
   SharedString computed(value);
   if (isAllocated)
      MemFree(value);
   return computed;
}

wchar_t *NObject::getCustomAttributeCopy(const wchar_t *attrName) const
{
   SharedString own;
   if (readOwnAttribute(attrName, &own))
      return MemCopyStringW(own.cstr());
   wchar_t *value;
   bool isAllocated;
   if (!getObjectAttribute(attrName, &value, &isAllocated))
      return nullptr;
   return isAllocated ? value : MemCopyStringW(value);
}

// Base 0: decimal, "0x" hexadecimal or leading "0" octal, up to the first
// character that does not belong to the number.
int32_t NObject::getCustomAttributeAsInt32(const wchar_t *attrName, int32_t defaultValue) const
{
   SharedString text;
   return readOwnAttribute(attrName, &text) ? static_cast<int32_t>(wcstol(text.cstr(), nullptr, 0)) : defaultValue;
}

uint32_t NObject::getCustomAttributeAsUInt32(const wchar_t *attrName, uint32_t defaultValue) const
{
   SharedString text;
   return readOwnAttribute(attrName, &text) ? static_cast<uint32_t>(wcstoul(text.cstr(), nullptr, 0)) : defaultValue;
}

int64_t NObject::getCustomAttributeAsInt64(const wchar_t *attrName, int64_t defaultValue) const
{
   SharedString text;
   return readOwnAttribute(attrName, &text) ? static_cast<int64_t>(wcstoll(text.cstr(), nullptr, 0)) : defaultValue;
}

uint64_t NObject::getCustomAttributeAsUInt64(const wchar_t *attrName, uint64_t defaultValue) const
{
   SharedString text;
   return readOwnAttribute(attrName, &text) ? static_cast<uint64_t>(wcstoull(text.cstr(), nullptr, 0)) : defaultValue;
}

double NObject::getCustomAttributeAsDouble(const wchar_t *attrName, double defaultValue) const
{
   SharedString text;
   return readOwnAttribute(attrName, &text) ? wcstod(text.cstr(), nullptr) : defaultValue;
}

bool NObject::getCustomAttributeAsBoolean(const wchar_t *attrName, bool defaultValue) const
{
   SharedString text;
   if (!readOwnAttribute(attrName, &text))
      return defaultValue;
   if (wcscasecmp(text.cstr(), L"false") == 0)
      return false;
   if (wcscasecmp(text.cstr(), L"true") == 0)
      return true;
   return wcstoull(text.cstr(), nullptr, 0) != 0;
}
