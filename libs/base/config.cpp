// Configuration trees: files and memory read as INI or XML, errors kept with their file and
// line, and values read and set by path.
#include "ovconfig.h"
#include "ovunicode.h"

#include <cerrno>
#include <cstdio>
#include <string>

Config::Config() : m_root(new ConfigEntry(L"", nullptr, L"", 0))
{
}

Config::~Config()
{
   delete m_root;
}

void Config::addError(const wchar_t *file, int line, const wchar_t *format, ...)
{
   StringBuffer text;
   text.append((file != nullptr && *file != 0) ? file : L"<memory>");
   if (line > 0)
      text.appendFormattedString(L":%d", line);
   text.append(L": ");
   va_list args;
   va_start(args, format);
   text.appendFormattedStringV(format, args);
   va_end(args);
   m_errors.add(text);
}

static bool ReadWholeFile(const wchar_t *file, std::string *content, int *error)
{
   char *path = UTF8StringFromWideString(file);
   FILE *f = fopen(path, "rb");
   MemFree(path);
   if (f == nullptr)
   {
      *error = errno;
      return false;
   }
   char buffer[16384];
   size_t n;
   while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
      content->append(buffer, n);
   *error = ferror(f) ? errno : 0;
   fclose(f);
   return *error == 0;
}

static bool LooksLikeXml(const char *text, size_t length)
{
   size_t i = 0;
   if (length >= 3 && !memcmp(text, "\xEF\xBB\xBF", 3))
      i = 3;
   while (i < length && isspace(static_cast<unsigned char>(text[i])))
      i++;
   return i < length && text[i] == '<';
}

bool Config::loadConfig(const wchar_t *file, const wchar_t *defaultSection, const char *topTag, bool ignoreErrors, bool merge)
{
   std::string content;
   int error;
   if (!ReadWholeFile(file, &content, &error))
   {
      addError(file, 0, L"cannot read file (%s)", strerror(error));
      return false;
   }
   return LooksLikeXml(content.data(), content.size()) ? parseXml(content.data(), content.size(), file, topTag, merge)
                                                       : parseIni(content.data(), content.size(), file, defaultSection, ignoreErrors);
}

bool Config::loadIniConfig(const wchar_t *file, const wchar_t *defaultSection, bool ignoreErrors)
{
   std::string content;
   int error;
   if (!ReadWholeFile(file, &content, &error))
   {
      addError(file, 0, L"cannot read file (%s)", strerror(error));
      return false;
   }
   return parseIni(content.data(), content.size(), file, defaultSection, ignoreErrors);
}

bool Config::loadXmlConfig(const wchar_t *file, const char *topTag, bool merge)
{
   std::string content;
   int error;
   if (!ReadWholeFile(file, &content, &error))
   {
      addError(file, 0, L"cannot read file (%s)", strerror(error));
      return false;
   }
   return parseXml(content.data(), content.size(), file, topTag, merge);
}

bool Config::loadConfigFromMemory(const char *text, size_t length, const wchar_t *defaultSection, const char *topTag, bool ignoreErrors,
                                  bool merge)
{
   return LooksLikeXml(text, length) ? parseXml(text, length, nullptr, topTag, merge)
                                     : parseIni(text, length, nullptr, defaultSection, ignoreErrors);
}

bool Config::loadXmlConfigFromMemory(const char *text, size_t length, const wchar_t *name, const char *topTag, bool merge)
{
   return parseXml(text, length, name, topTag, merge);
}

// Walks the path one name at a time; empty names (leading, doubled or
// trailing "/") are skipped, so "/a//b/" and "a/b" name the same entry.
template <typename Step> static ConfigEntry *WalkPath(ConfigEntry *root, const wchar_t *path, Step step)
{
   ConfigEntry *current = root;
   const wchar_t *p = path;
   while (current != nullptr && *p != 0)
   {
      const wchar_t *end = wcschr(p, L'/');
      size_t len = (end != nullptr) ? static_cast<size_t>(end - p) : wcslen(p);
      if (len > 0)
         current = step(current, String(p, len).cstr());
      p += len;
      if (*p == L'/')
         p++;
   }
   return current;
}

ConfigEntry *Config::getEntry(const wchar_t *path) const
{
   if (path == nullptr)
      return nullptr;
   return WalkPath(m_root, path, [](ConfigEntry *e, const wchar_t *name) { return e->findEntry(name); });
}

const wchar_t *Config::getValue(const wchar_t *path, const wchar_t *defaultValue, int index) const
{
   ConfigEntry *e = getEntry(path);
   const wchar_t *value = (e != nullptr) ? e->getValue(index) : nullptr;
   return (value != nullptr) ? value : defaultValue;
}

int32_t Config::getValueAsInt(const wchar_t *path, int32_t defaultValue, int index) const
{
   ConfigEntry *e = getEntry(path);
   return (e != nullptr) ? e->getValueAsInt(index, defaultValue) : defaultValue;
}

uint32_t Config::getValueAsUInt(const wchar_t *path, uint32_t defaultValue, int index) const
{
   ConfigEntry *e = getEntry(path);
   return (e != nullptr) ? e->getValueAsUInt(index, defaultValue) : defaultValue;
}

int64_t Config::getValueAsInt64(const wchar_t *path, int64_t defaultValue, int index) const
{
   ConfigEntry *e = getEntry(path);
   return (e != nullptr) ? e->getValueAsInt64(index, defaultValue) : defaultValue;
}

uint64_t Config::getValueAsUInt64(const wchar_t *path, uint64_t defaultValue, int index) const
{
   ConfigEntry *e = getEntry(path);
   return (e != nullptr) ? e->getValueAsUInt64(index, defaultValue) : defaultValue;
}

double Config::getValueAsDouble(const wchar_t *path, double defaultValue, int index) const
{
   ConfigEntry *e = getEntry(path);
   return (e != nullptr) ? e->getValueAsDouble(index, defaultValue) : defaultValue;
}

bool Config::getValueAsBoolean(const wchar_t *path, bool defaultValue, int index) const
{
   ConfigEntry *e = getEntry(path);
   return (e != nullptr) ? e->getValueAsBoolean(index, defaultValue) : defaultValue;
}

std::unique_ptr<ObjectArray<ConfigEntry>> Config::getSubEntries(const wchar_t *path, const wchar_t *mask) const
{
   ConfigEntry *e = getEntry(path);
   return (e != nullptr) ? e->getSubEntries(mask) : nullptr;
}

std::unique_ptr<ObjectArray<ConfigEntry>> Config::getOrderedSubEntries(const wchar_t *path, const wchar_t *mask) const
{
   ConfigEntry *e = getEntry(path);
   return (e != nullptr) ? e->getOrderedSubEntries(mask) : nullptr;
}

static ConfigEntry *CreatePath(ConfigEntry *root, const wchar_t *path)
{
   if (path == nullptr)
      return nullptr;
   ConfigEntry *e = WalkPath(root, path, [](ConfigEntry *parent, const wchar_t *name) { return parent->createEntry(name); });
   return (e != root) ? e : nullptr;
}

bool Config::setValue(const wchar_t *path, const wchar_t *value)
{
   ConfigEntry *e = CreatePath(m_root, path);
   if (e == nullptr)
      return false;
   e->setValue(value);
   return true;
}

bool Config::setValue(const wchar_t *path, int32_t value)
{
   return setValue(path, String::toString(value).cstr());
}

bool Config::setValue(const wchar_t *path, uint32_t value)
{
   return setValue(path, String::toString(value).cstr());
}

bool Config::setValue(const wchar_t *path, int64_t value)
{
   return setValue(path, String::toString(value).cstr());
}

bool Config::setValue(const wchar_t *path, uint64_t value)
{
   return setValue(path, String::toString(value).cstr());
}

bool Config::addValue(const wchar_t *path, const wchar_t *value)
{
   ConfigEntry *e = CreatePath(m_root, path);
   if (e == nullptr)
      return false;
   e->addValue(value);
   return true;
}
