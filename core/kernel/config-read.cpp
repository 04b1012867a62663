// Reading configuration variables: from the cache once it is loaded, from table config before
// that, converted to the caller's type (strings, numbers, booleans, byte arrays).
#include "config-internal.h"
#include "ovcore-kernel-configvars.h"
#include "pooled-connection.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cwchar>

static void CopyDefault(wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   if (defaultValue != nullptr && size > 0)
      wcslcpy(buffer, defaultValue, size);
}

bool ConfigReadStrEx(db_handle_t *hdb, const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   CopyDefault(buffer, size, defaultValue);
   if (wcslen(name) >= MAX_CONFIG_READ_NAME)
      return false;

   VariableCache &cache = ConfigCache();
   if (cache.lookup(name, buffer, size))
   {
      ovlog_debug_tag(CONFIG_DEBUG_TAG, 8, L"ConfigReadStr: (cached) name=%ls value=\"%ls\"", name, LoggedConfigValue(name, buffer));
      return true;
   }
   if (cache.isLoaded() || IsServerFlagSet(AF_SHUTDOWN))
      return false;

   PooledConnection db(hdb);
   std::wstring value;
   if (!ReadConfigVariableFromDatabase(db.get(), L"config", name, &value))
      return false;
   wcslcpy(buffer, value.c_str(), size);
   ovlog_debug_tag(CONFIG_DEBUG_TAG, 8, L"ConfigReadStr: name=%ls value=\"%ls\"", name, LoggedConfigValue(name, buffer));
   cache.store(name, value.c_str());
   return true;
}

bool ConfigReadStr(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   return ConfigReadStrEx(nullptr, name, buffer, size, defaultValue);
}

wchar_t *ConfigReadStr(const wchar_t *name, const wchar_t *defaultValue)
{
   wchar_t buffer[2000];
   if (ConfigReadStr(name, buffer, countof(buffer), nullptr))
      return MemCopyStringW(buffer);
   return (defaultValue != nullptr) ? MemCopyStringW(defaultValue) : nullptr;
}

bool ConfigReadStrA(const wchar_t *name, char *buffer, size_t size, const char *defaultValue)
{
   wchar_t value[256];
   bool found = ConfigReadStr(name, value, countof(value), nullptr);
   if (size == 0)
      return found;
   if (found)
      CopyAsUTF8(value, buffer, size);
   else if (defaultValue != nullptr)
      snprintf(buffer, size, "%s", defaultValue);
   buffer[size - 1] = 0;
   return found;
}

bool ConfigReadStrUTF8(const wchar_t *name, char *buffer, size_t size, const char *defaultValue)
{
   if (defaultValue != nullptr && size > 0)
      snprintf(buffer, size, "%s", defaultValue);
   if (wcslen(name) >= MAX_CONFIG_READ_NAME)
      return false;

   VariableCache &cache = ConfigCache();
   if (cache.lookupUTF8(name, buffer, size))
      return true;
   if (cache.isLoaded())
      return false;

   PooledConnection db;
   std::wstring value;
   if (!ReadConfigVariableFromDatabase(db.get(), L"config", name, &value))
      return false;
   CopyAsUTF8(value.c_str(), buffer, size);
   return true;
}

char *ConfigReadStrUTF8(const wchar_t *name, const char *defaultValue)
{
   char buffer[6000];
   if (ConfigReadStrUTF8(name, buffer, sizeof(buffer), nullptr))
      return MemCopyStringA(buffer);
   return (defaultValue != nullptr) ? MemCopyStringA(defaultValue) : nullptr;
}

bool ConfigReadBoolean(const wchar_t *name, bool defaultValue)
{
   wchar_t value[64];
   if (!ConfigReadStr(name, value, countof(value), nullptr))
      return defaultValue;
   if (!wcscasecmp(value, L"true"))
      return true;
   return wcstol(value, nullptr, 0) != 0;
}

int32_t ConfigReadIntEx(db_handle_t *hdb, const wchar_t *name, int32_t defaultValue)
{
   wchar_t value[64];
   if (!ConfigReadStrEx(hdb, name, value, countof(value), nullptr))
      return defaultValue;
   return static_cast<int32_t>(wcstol(value, nullptr, 0));
}

int32_t ConfigReadInt(const wchar_t *name, int32_t defaultValue)
{
   return ConfigReadIntEx(nullptr, name, defaultValue);
}

uint32_t ConfigReadULong(const wchar_t *name, uint32_t defaultValue)
{
   wchar_t value[64];
   if (!ConfigReadStr(name, value, countof(value), nullptr))
      return defaultValue;
   return static_cast<uint32_t>(wcstoul(value, nullptr, 0));
}

int64_t ConfigReadInt64(const wchar_t *name, int64_t defaultValue)
{
   wchar_t value[64];
   if (!ConfigReadStr(name, value, countof(value), nullptr))
      return defaultValue;
   return wcstoll(value, nullptr, 10);
}

uint64_t ConfigReadUInt64(const wchar_t *name, uint64_t defaultValue)
{
   wchar_t value[64];
   if (!ConfigReadStr(name, value, countof(value), nullptr))
      return defaultValue;
   return wcstoull(value, nullptr, 10);
}

bool ConfigReadByteArray(const wchar_t *name, int32_t *array, size_t count, int32_t defaultValue)
{
   wchar_t value[256];
   bool found = ConfigReadStr(name, value, countof(value), nullptr);
   size_t filled = 0;
   if (found)
   {
      BYTE bytes[128];
      size_t decoded = StrToBinW(value, bytes, sizeof(bytes));
      for (; filled < count && filled < decoded; filled++)
         array[filled] = static_cast<int8_t>(bytes[filled]);
   }
   for (size_t i = filled; i < count; i++)
      array[i] = defaultValue;
   return found;
}
