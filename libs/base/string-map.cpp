// Maps of wide-text values, and their values read as numbers and flags.
#include "ovstrmap.h"

#include <cerrno>
#include <cwctype>

namespace
{
// Given to StringMapBase by the constructors as the way to release a value. It uses MemFree, so
// every value put into the map must be a block from the matching allocator, as CopyText and set()
// provide.
void FreeText(void *value, StringMapBase *)
{
   MemFree(value);
}

// Gives copyFrom a separate block for each value, so that two maps never free the same text.
void *CopyText(const void *value)
{
   return MemCopyStringW(static_cast<const wchar_t *>(value));
}

// Parses the whole text as a number; false for empty text, trailing garbage
// or a value out of range of the parser.
template <typename T, typename Parser> bool ParseNumber(const wchar_t *text, Parser parse, T *result)
{
   if (text == nullptr)
      return false;
   while (iswspace(*text))
      text++;
   if (*text == 0)
      return false;
   // The sign is stepped over only to look for a 0x prefix; the parser still gets the text from
   // the sign on. "-0x10" is thus read in base 16 as -16, while "010" stays decimal and gives 10.
   const wchar_t *digits = text;
   if (*digits == L'-' || *digits == L'+')
      digits++;
   int base = (digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X')) ? 16 : 10;
   wchar_t *end;
   // The parsers report a value out of range only through errno and leave it alone on success, so
   // an old error must be cleared first.
   errno = 0;
   T value = parse(text, &end, base);
   if (errno != 0 || end == text)
      return false;
   // Blanks after the number are allowed, anything else is not: "12 " gives 12, "12a" fails, and
   // so does "0x", where parsing stops at the x.
   while (iswspace(*end))
      end++;
   if (*end != 0)
      return false;
   *result = value;
   return true;
}
} // namespace

StringMap::StringMap() : StringMapBase(Ownership::True, FreeText)
{
}

StringMap::StringMap(const StringMap &src) : StringMapBase(Ownership::True, FreeText)
{
   // The case mode is taken over before the entries, so that the keys go in under the mode of the
   // source.
   setIgnoreCase(src.isIgnoreCase());
   copyFrom(src, CopyText);
}

StringMap &StringMap::operator=(const StringMap &src)
{
   // Clearing first would destroy the source if a map were assigned to itself.
   if (&src != this)
   {
      clear();
      setIgnoreCase(src.isIgnoreCase());
      copyFrom(src, CopyText);
   }
   return *this;
}

StringMap &StringMap::operator=(StringMap &&src) noexcept
{
   StringMapBase::operator=(std::move(src));
   return *this;
}

void StringMap::set(const wchar_t *key, const wchar_t *value)
{
   // The map owns its values, so the caller's text is duplicated here and stays the caller's. A
   // null value is stored as null, and get() then makes the typed getters return their default.
   setObject(const_cast<wchar_t *>(key), (value != nullptr) ? MemCopyStringW(value) : nullptr, false);
}

// The numeric forms pass a temporary String, which lives until set() has made its copy.
void StringMap::set(const wchar_t *key, int32_t value) { set(key, String::toString(value)); }
void StringMap::set(const wchar_t *key, uint32_t value) { set(key, String::toString(value)); }
void StringMap::set(const wchar_t *key, int64_t value) { set(key, String::toString(value)); }
void StringMap::set(const wchar_t *key, uint64_t value) { set(key, String::toString(value)); }
void StringMap::set(const wchar_t *key, double value) { set(key, String::toString(value)); }

void StringMap::addAll(const StringMap &src)
{
   // Unlike assignment, this keeps the present entries and the map's own case mode.
   if (&src != this)
      copyFrom(src, CopyText);
}

int32_t StringMap::getInt32(const wchar_t *key, int32_t defaultValue) const
{
   int64_t value;
   // Parsing in 64 bits lets both signed and unsigned spellings through: "4294967295" becomes -1,
   // while "4294967296" gives the default.
   if (!ParseNumber(get(key), wcstoll, &value) || value < INT32_MIN || value > UINT32_MAX)
      return defaultValue;
   // Values above INT32_MAX are 32-bit patterns written as unsigned.
   return static_cast<int32_t>(value);
}

uint32_t StringMap::getUInt32(const wchar_t *key, uint32_t defaultValue) const
{
   int64_t value;
   // Negative texts down to INT32_MIN are accepted and wrap: "-1" gives 4294967295.
   if (!ParseNumber(get(key), wcstoll, &value) || value < INT32_MIN || value > UINT32_MAX)
      return defaultValue;
   return static_cast<uint32_t>(value);
}

int64_t StringMap::getInt64(const wchar_t *key, int64_t defaultValue) const
{
   int64_t value;
   return ParseNumber(get(key), wcstoll, &value) ? value : defaultValue;
}

uint64_t StringMap::getUInt64(const wchar_t *key, uint64_t defaultValue) const
{
   const wchar_t *text = get(key);
   uint64_t value;
   // wcstoull would silently negate "-1" into the maximum.
   if (text == nullptr || wcschr(text, L'-') != nullptr || !ParseNumber(text, wcstoull, &value))
      return defaultValue;
   return value;
}

double StringMap::getDouble(const wchar_t *key, double defaultValue) const
{
   const wchar_t *text = get(key);
   if (text == nullptr)
      return defaultValue;
   wchar_t *end;
   double value = wcstod(text, &end);
   // No character was consumed, so the text holds no number at all; an empty text ends here too.
   if (end == text)
      return defaultValue;
   while (iswspace(*end))
      end++;
   return (*end == 0) ? value : defaultValue;
}

bool StringMap::getBoolean(const wchar_t *key, bool defaultValue) const
{
   const wchar_t *text = get(key);
   if (text == nullptr)
      return defaultValue;
   // The words are compared without regard to case but must match whole. Other texts are tried as
   // numbers, so "2" is true, "0" is false and "maybe" gives the default.
   if (wcscasecmp(text, L"true") == 0 || wcscasecmp(text, L"yes") == 0)
      return true;
   if (wcscasecmp(text, L"false") == 0 || wcscasecmp(text, L"no") == 0)
      return false;
   int64_t value;
   return ParseNumber(text, wcstoll, &value) ? (value != 0) : defaultValue;
}
