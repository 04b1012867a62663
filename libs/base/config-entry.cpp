// Entries of the configuration tree: their values and attributes read as numbers and flags,
// and their children found, created and listed by name or mask.
#include "config-value.h"
#include "ovtext.h"
#include "ovconfig.h"

#include <cwctype>

ConfigEntry::ConfigEntry(const wchar_t *name, ConfigEntry *parent, const wchar_t *file, int line, int32_t id)
   : m_name(name), m_parent(parent), m_children(0, 16, Ownership::True), m_file(file != nullptr ? file : L""), m_line(line), m_id(id)
{
   if (parent != nullptr)
      parent->m_children.add(this);
}

ConfigEntry::~ConfigEntry() = default;

void ConfigEntry::setValue(const wchar_t *value)
{
   m_values.clear();
   m_values.add(value);
}

int32_t ConfigEntry::getValueAsInt(int index, int32_t defaultValue) const
{
   int64_t n;
   return (ParseConfigInt64(getValue(index), &n) && n >= INT32_MIN && n <= INT32_MAX) ? static_cast<int32_t>(n) : defaultValue;
}

uint32_t ConfigEntry::getValueAsUInt(int index, uint32_t defaultValue) const
{
   uint64_t n;
   return (ParseConfigUInt64(getValue(index), &n) && n <= UINT32_MAX) ? static_cast<uint32_t>(n) : defaultValue;
}

int64_t ConfigEntry::getValueAsInt64(int index, int64_t defaultValue) const
{
   int64_t n;
   return ParseConfigInt64(getValue(index), &n) ? n : defaultValue;
}

uint64_t ConfigEntry::getValueAsUInt64(int index, uint64_t defaultValue) const
{
   uint64_t n;
   return ParseConfigUInt64(getValue(index), &n) ? n : defaultValue;
}

double ConfigEntry::getValueAsDouble(int index, double defaultValue) const
{
   const wchar_t *text = getValue(index);
   if (text == nullptr)
      return defaultValue;
   wchar_t *end;
   double d = wcstod(text, &end);
   while (iswspace(*end))
      end++;
   return (end != text && *end == 0) ? d : defaultValue;
}

bool ConfigEntry::getValueAsBoolean(int index, bool defaultValue) const
{
   bool b;
   return ParseConfigBoolean(getValue(index), &b) ? b : defaultValue;
}

const wchar_t *ConfigEntry::getAttribute(const wchar_t *name) const
{
   for (int i = 0; i + 1 < m_attributes.size(); i += 2)
      if (!wcscasecmp(m_attributes.get(i), name))
         return m_attributes.get(i + 1);
   return nullptr;
}

int32_t ConfigEntry::getAttributeAsInt(const wchar_t *name, int32_t defaultValue) const
{
   int64_t n;
   return (ParseConfigInt64(getAttribute(name), &n) && n >= INT32_MIN && n <= INT32_MAX) ? static_cast<int32_t>(n) : defaultValue;
}

uint32_t ConfigEntry::getAttributeAsUInt(const wchar_t *name, uint32_t defaultValue) const
{
   uint64_t n;
   return (ParseConfigUInt64(getAttribute(name), &n) && n <= UINT32_MAX) ? static_cast<uint32_t>(n) : defaultValue;
}

bool ConfigEntry::getAttributeAsBoolean(const wchar_t *name, bool defaultValue) const
{
   bool b;
   return ParseConfigBoolean(getAttribute(name), &b) ? b : defaultValue;
}

void ConfigEntry::setAttribute(const wchar_t *name, const wchar_t *value)
{
   for (int i = 0; i + 1 < m_attributes.size(); i += 2)
      if (!wcscasecmp(m_attributes.get(i), name))
      {
         m_attributes.replace(i + 1, value);
         return;
      }
   m_attributes.add(name);
   m_attributes.add(value);
}

ConfigEntry *ConfigEntry::findEntry(const wchar_t *name) const
{
   return m_children.findElement([name](ConfigEntry *e) { return !wcscasecmp(e->getName(), name); });
}

ConfigEntry *ConfigEntry::createEntry(const wchar_t *name)
{
   ConfigEntry *entry = findEntry(name);
   return (entry != nullptr) ? entry : new ConfigEntry(name, this, m_file.cstr(), 0);
}

void ConfigEntry::addEntry(ConfigEntry *entry)
{
   if (entry->m_parent != nullptr)
      entry->m_parent->m_children.unlink(entry);
   entry->m_parent = this;
   m_children.add(entry);
}

std::unique_ptr<ObjectArray<ConfigEntry>> ConfigEntry::getSubEntries(const wchar_t *mask) const
{
   auto list = std::make_unique<ObjectArray<ConfigEntry>>(m_children.size(), 16, Ownership::False);
   for (ConfigEntry *e : m_children)
      if (mask == nullptr || MatchStringW(mask, e->getName(), false))
         list->add(e);
   return list;
}

std::unique_ptr<ObjectArray<ConfigEntry>> ConfigEntry::getOrderedSubEntries(const wchar_t *mask) const
{
   auto list = getSubEntries(mask);
   list->sort([](const ConfigEntry *a, const ConfigEntry *b) { return (a->m_id < b->m_id) ? -1 : ((a->m_id > b->m_id) ? 1 : 0); });
   return list;
}

const wchar_t *ConfigEntry::getSubEntryValue(const wchar_t *name, int index, const wchar_t *defaultValue) const
{
   ConfigEntry *e = findEntry(name);
   const wchar_t *value = (e != nullptr) ? e->getValue(index) : nullptr;
   return (value != nullptr) ? value : defaultValue;
}

int32_t ConfigEntry::getSubEntryValueAsInt(const wchar_t *name, int index, int32_t defaultValue) const
{
   ConfigEntry *e = findEntry(name);
   return (e != nullptr) ? e->getValueAsInt(index, defaultValue) : defaultValue;
}

uint32_t ConfigEntry::getSubEntryValueAsUInt(const wchar_t *name, int index, uint32_t defaultValue) const
{
   ConfigEntry *e = findEntry(name);
   return (e != nullptr) ? e->getValueAsUInt(index, defaultValue) : defaultValue;
}

int64_t ConfigEntry::getSubEntryValueAsInt64(const wchar_t *name, int index, int64_t defaultValue) const
{
   ConfigEntry *e = findEntry(name);
   return (e != nullptr) ? e->getValueAsInt64(index, defaultValue) : defaultValue;
}

uint64_t ConfigEntry::getSubEntryValueAsUInt64(const wchar_t *name, int index, uint64_t defaultValue) const
{
   ConfigEntry *e = findEntry(name);
   return (e != nullptr) ? e->getValueAsUInt64(index, defaultValue) : defaultValue;
}

double ConfigEntry::getSubEntryValueAsDouble(const wchar_t *name, int index, double defaultValue) const
{
   ConfigEntry *e = findEntry(name);
   return (e != nullptr) ? e->getValueAsDouble(index, defaultValue) : defaultValue;
}

bool ConfigEntry::getSubEntryValueAsBoolean(const wchar_t *name, int index, bool defaultValue) const
{
   ConfigEntry *e = findEntry(name);
   return (e != nullptr) ? e->getValueAsBoolean(index, defaultValue) : defaultValue;
}
