// Program variables filled from a configuration section by a template of names, types and
// targets: numbers, flags and texts cut to their buffers, and lists joined or collected.
#include "config-value.h"
#include "ovconfig.h"
#include "ovunicode.h"

#include <algorithm>

// Copies UTF-8 text into a byte buffer, cutting before a character that
// would not fit whole, so the stored text stays valid UTF-8.
static void CopyUtf8Truncated(const wchar_t *value, char *buffer, size_t size)
{
   if (size == 0)
      return;
   char *utf8 = UTF8StringFromWideString(value);
   size_t len = strlen(utf8);
   if (len >= size)
   {
      len = size - 1;
      while (len > 0 && (static_cast<unsigned char>(utf8[len]) & 0xC0) == 0x80)
         len--;
   }
   memcpy(buffer, utf8, len);
   buffer[len] = 0;
   MemFree(utf8);
}

static void CopyWideTruncated(const wchar_t *value, wchar_t *buffer, size_t size)
{
   if (size == 0)
      return;
   size_t len = std::min(wcslen(value), size - 1);
   memcpy(buffer, value, len * sizeof(wchar_t));
   buffer[len] = 0;
}

static void AppendJoined(wchar_t **target, const wchar_t *value, wchar_t separator)
{
   StringBuffer joined;
   if (*target != nullptr)
   {
      joined.append(*target);
      if (separator != 0)
         joined.append(separator);
      MemFree(*target);
   }
   joined.append(value);
   *target = joined.takeBuffer();
}

template <typename T> static bool StoreSigned(const wchar_t *text, void *target, int64_t low, int64_t high)
{
   int64_t n;
   if (!ParseConfigInt64(text, &n) || n < low || n > high)
      return false;
   *static_cast<T *>(target) = static_cast<T>(n);
   return true;
}

template <typename T> static bool StoreUnsigned(const wchar_t *text, void *target, uint64_t high)
{
   uint64_t n;
   if (!ParseConfigUInt64(text, &n) || n > high)
      return false;
   *static_cast<T *>(target) = static_cast<T>(n);
   return true;
}

template <typename T> static bool StoreFlag(const wchar_t *text, void *target, uint64_t mask)
{
   bool on;
   if (!ParseConfigBoolean(text, &on))
      return false;
   T &word = *static_cast<T *>(target);
   word = on ? (word | static_cast<T>(mask)) : (word & ~static_cast<T>(mask));
   return true;
}

// Stores one scalar value; false when the text does not fit the kind.
static bool StoreScalar(const OV_CFG_TEMPLATE &row, const wchar_t *text)
{
   switch (row.type)
   {
      case CT_LONG: return StoreSigned<int32_t>(text, row.buffer, INT32_MIN, INT32_MAX);
      case CT_INT64: return StoreSigned<int64_t>(text, row.buffer, INT64_MIN, INT64_MAX);
      case CT_WORD: return StoreUnsigned<uint16_t>(text, row.buffer, UINT16_MAX);
      case CT_ULONG: return StoreUnsigned<uint32_t>(text, row.buffer, UINT32_MAX);
      case CT_UINT64: return StoreUnsigned<uint64_t>(text, row.buffer, UINT64_MAX);
      case CT_SIZE_BYTES: return ParseConfigSize(text, static_cast<uint64_t *>(row.buffer));
      case CT_BOOLEAN: return ParseConfigBoolean(text, static_cast<bool *>(row.buffer));
      case CT_BOOLEAN_FLAG_32: return StoreFlag<uint32_t>(text, row.buffer, row.bufferSize);
      case CT_BOOLEAN_FLAG_64: return StoreFlag<uint64_t>(text, row.buffer, row.bufferSize);
      case CT_STRING:
         CopyWideTruncated(text, static_cast<wchar_t *>(row.buffer), static_cast<size_t>(row.bufferSize));
         return true;
      case CT_MB_STRING:
      case CT_UTF8_STRING:
         CopyUtf8Truncated(text, static_cast<char *>(row.buffer), static_cast<size_t>(row.bufferSize));
         return true;
      default:
         return false;
   }
}

static void StoreListValue(const OV_CFG_TEMPLATE &row, const wchar_t *text)
{
   switch (row.type)
   {
      case CT_STRING_CONCAT:
         AppendJoined(static_cast<wchar_t **>(row.buffer), text, row.separator);
         break;
      case CT_STRING_LIST:
         static_cast<StringList *>(row.buffer)->add(text);
         break;
      case CT_STRING_SET:
         if (!static_cast<StringList *>(row.buffer)->contains(text))
            static_cast<StringList *>(row.buffer)->add(text);
         break;
   }
}

static bool IsListKind(int32_t type)
{
   return type == CT_STRING_CONCAT || type == CT_STRING_LIST || type == CT_STRING_SET;
}

bool Config::parseTemplateEntry(const OV_CFG_TEMPLATE &row, const ConfigEntry &section)
{
   bool valid = true;
   bool found = false;
   for (int i = 0; i < section.getChildCount(); i++)
   {
      const ConfigEntry *entry = section.getChild(i);
      if (wcscasecmp(entry->getName(), row.token) != 0)
         continue;
      found = true;
      if (IsListKind(row.type))
      {
         for (const wchar_t *value : entry->getValues())
            StoreListValue(row, value);
         continue;
      }
      // A key written several times: the last value wins, as a later line overrides an earlier one.
      const wchar_t *value = (entry->getValueCount() > 0) ? entry->getValue(entry->getValueCount() - 1) : L"";
      if (!StoreScalar(row, value))
      {
         addError(entry->getFile(), entry->getLine(), L"invalid value \"%ls\" for %ls", value, row.token);
         valid = false;
      }
   }
   if (found && row.overrideIndicator != nullptr)
      *row.overrideIndicator = true;
   return valid;
}

bool Config::parseTemplate(const wchar_t *section, const OV_CFG_TEMPLATE *cfgTemplate)
{
   const ConfigEntry *entry = getEntry(section);
   if (entry == nullptr)
      return true;
   bool valid = true;
   for (const OV_CFG_TEMPLATE *row = cfgTemplate; row->type != CT_END_OF_LIST && row->token[0] != 0; row++)
   {
      if (!parseTemplateEntry(*row, *entry))
         valid = false;
   }
   return valid;
}
