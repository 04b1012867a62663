// Configuration files: a tree of entries read from INI or XML text, and the
// template parser that fills program variables from one section.
//
// The tree: every entry has a name, zero or more text values, XML attributes
// and child entries in file order. Paths name entries from the root with "/"
// between names ("/server/DBName"; a leading "/" may be left out). Names are
// compared without regard to case, as operators write section and key names
// in any case.
//
// INI form: "[section]" opens a section ("[a/b]" a nested one); "key = value"
// adds a value, so a repeated key holds a list of values in file order;
// "key =" with nothing after it gives an entry without a value; a value
// wholly inside double quotes loses the quotes (to keep blanks or an empty
// value); lines starting with "#" are comments. Keys before the first
// section belong to the default section. A reopened section continues.
//
// XML form: the children of the top element become the children of the root.
// An element's text is its value; a leaf without text has one empty value.
// An element with an "id" attribute is named "<tag>#<id>" and gets that id,
// which ordered sub-entry lists sort by. With merge on, elements of the same
// name below one parent form one entry whose values and children add up;
// with merge off every element stays an entry of its own.
//
// Errors carry file and line ("file:line: message") and are kept in order.
//
// Thread-safety: after loading, any number of threads may read at once;
// loading and setting values need exclusive access. Texts returned by
// readers belong to the tree and stay valid until that entry changes.
#pragma once

#include "ovarray.h"
#include "ovstrlist.h"
#include <functional>
#include <memory>

// Kinds of template rows (stable numbers: drivers are built separately).
enum : int32_t
{
   CT_LONG = 0,            // int32_t
   CT_STRING = 1,          // wchar_t[bufferSize]
   CT_STRING_CONCAT = 2,   // wchar_t* heap text; every value appended after the separator (MemFree)
   CT_END_OF_LIST = 3,     // ends the table
   CT_BOOLEAN_FLAG_32 = 4, // uint32_t word; bufferSize is the bit mask set or cleared
   CT_WORD = 5,            // uint16_t
   CT_ULONG = 6,           // uint32_t
   CT_MB_STRING = 7,       // char[bufferSize] in the system code page (UTF-8 here)
   CT_BOOLEAN_FLAG_64 = 8, // uint64_t word; bufferSize is the bit mask set or cleared
   CT_SIZE_BYTES = 9,      // uint64_t byte count; a K, M, G or T suffix multiplies by 1024^n
   CT_INT64 = 10,          // int64_t
   CT_UINT64 = 11,         // uint64_t
   CT_STRING_LIST = 12,    // StringList; every value appended
   CT_BOOLEAN = 13,        // bool
   CT_STRING_SET = 14,     // StringList kept free of duplicates; every new value appended
   CT_UTF8_STRING = 15     // char[bufferSize] in UTF-8
};

// One row of a template table; a row of kind CT_END_OF_LIST ends the table.
// Text buffers are filled up to bufferSize - 1 units and always terminated;
// UTF-8 text is never cut inside a character. A key that is absent leaves
// its target unchanged; a key given several times gives scalars its last
// value. overrideIndicator, when not null, is set to true when the key is
// present in the section.
struct OV_CFG_TEMPLATE
{
   wchar_t token[64];
   int32_t type;
   uint64_t bufferSize; // buffer size in units for texts, bit mask for flags, 0 otherwise
   wchar_t separator;   // CT_STRING_CONCAT only
   void *buffer;
   bool *overrideIndicator;
};

class ConfigEntry
{
   String m_name;
   ConfigEntry *m_parent;
   ObjectArray<ConfigEntry> m_children;
   StringList m_values;
   StringList m_attributes; // name and value, alternating
   String m_file;
   int m_line;
   int32_t m_id;

public:
   ConfigEntry(const wchar_t *name, ConfigEntry *parent, const wchar_t *file, int line, int32_t id = 0);
   ConfigEntry(const ConfigEntry &) = delete;
   ConfigEntry &operator=(const ConfigEntry &) = delete;
   ~ConfigEntry();

   const wchar_t *getName() const { return m_name.cstr(); }
   ConfigEntry *getParent() const { return m_parent; }
   const wchar_t *getFile() const { return m_file.cstr(); }
   int getLine() const { return m_line; }
   int32_t getId() const { return m_id; }

   int getValueCount() const { return m_values.size(); }
   // Null when there is no value at the index.
   const wchar_t *getValue(int index = 0) const { return m_values.get(index); }
   int32_t getValueAsInt(int index = 0, int32_t defaultValue = 0) const;
   uint32_t getValueAsUInt(int index = 0, uint32_t defaultValue = 0) const;
   int64_t getValueAsInt64(int index = 0, int64_t defaultValue = 0) const;
   uint64_t getValueAsUInt64(int index = 0, uint64_t defaultValue = 0) const;
   double getValueAsDouble(int index = 0, double defaultValue = 0) const;
   bool getValueAsBoolean(int index = 0, bool defaultValue = false) const;
   const StringList &getValues() const { return m_values; }

   void addValue(const wchar_t *value) { m_values.add(value); }
   // Replaces all values by this one.
   void setValue(const wchar_t *value);
   void clearValues() { m_values.clear(); }

   const wchar_t *getAttribute(const wchar_t *name) const;
   int32_t getAttributeAsInt(const wchar_t *name, int32_t defaultValue = 0) const;
   uint32_t getAttributeAsUInt(const wchar_t *name, uint32_t defaultValue = 0) const;
   bool getAttributeAsBoolean(const wchar_t *name, bool defaultValue = false) const;
   void setAttribute(const wchar_t *name, const wchar_t *value);
   const StringList &getAttributes() const { return m_attributes; }

   // First child of that name, or null.
   ConfigEntry *findEntry(const wchar_t *name) const;
   // First child of that name, created when absent.
   ConfigEntry *createEntry(const wchar_t *name);
   // Takes over the entry and makes it the last child.
   void addEntry(ConfigEntry *entry);
   int getChildCount() const { return m_children.size(); }
   ConfigEntry *getChild(int index) const { return m_children.get(index); }

   // Children whose names match the mask ("*" and "?" wildcards, no case;
   // null matches all), in file order. The array is the caller's; the
   // entries stay the tree's.
   std::unique_ptr<ObjectArray<ConfigEntry>> getSubEntries(const wchar_t *mask) const;
   // Same, sorted by id.
   std::unique_ptr<ObjectArray<ConfigEntry>> getOrderedSubEntries(const wchar_t *mask) const;

   // Value of a child entry; the default when the child or the value is absent.
   const wchar_t *getSubEntryValue(const wchar_t *name, int index = 0, const wchar_t *defaultValue = nullptr) const;
   int32_t getSubEntryValueAsInt(const wchar_t *name, int index = 0, int32_t defaultValue = 0) const;
   uint32_t getSubEntryValueAsUInt(const wchar_t *name, int index = 0, uint32_t defaultValue = 0) const;
   int64_t getSubEntryValueAsInt64(const wchar_t *name, int index = 0, int64_t defaultValue = 0) const;
   uint64_t getSubEntryValueAsUInt64(const wchar_t *name, int index = 0, uint64_t defaultValue = 0) const;
   double getSubEntryValueAsDouble(const wchar_t *name, int index = 0, double defaultValue = 0) const;
   bool getSubEntryValueAsBoolean(const wchar_t *name, int index = 0, bool defaultValue = false) const;
};

class Config
{
   ConfigEntry *m_root;
   StringList m_errors;

   bool parseIni(const char *text, size_t length, const wchar_t *file, const wchar_t *defaultSection, bool ignoreErrors);
   bool parseXml(const char *text, size_t length, const wchar_t *file, const char *topTag, bool merge);
   bool parseTemplateEntry(const OV_CFG_TEMPLATE &row, const ConfigEntry &section);

public:
   Config();
   Config(const Config &) = delete;
   Config &operator=(const Config &) = delete;
   ~Config();

   // Reads a file in INI or XML form (XML when its first non-blank
   // character is "<"). With ignoreErrors, bad lines are reported and
   // skipped and the load still succeeds. Loading adds to what is there.
   bool loadConfig(const wchar_t *file, const wchar_t *defaultSection, const char *topTag = nullptr, bool ignoreErrors = true,
                   bool merge = true);
   bool loadIniConfig(const wchar_t *file, const wchar_t *defaultSection, bool ignoreErrors = true);
   bool loadXmlConfig(const wchar_t *file, const char *topTag = nullptr, bool merge = true);
   // Text in UTF-8; name stands for the file in error messages (may be null).
   bool loadConfigFromMemory(const char *text, size_t length, const wchar_t *defaultSection, const char *topTag = nullptr,
                             bool ignoreErrors = true, bool merge = true);
   bool loadXmlConfigFromMemory(const char *text, size_t length, const wchar_t *name, const char *topTag = nullptr, bool merge = true);

   // Fills the variables of the table from the section; false when a value
   // does not fit its kind (the error is recorded, other rows still filled).
   // A missing section leaves every variable as it is.
   bool parseTemplate(const wchar_t *section, const OV_CFG_TEMPLATE *cfgTemplate);

   ConfigEntry *getEntry(const wchar_t *path) const;
   const wchar_t *getValue(const wchar_t *path, const wchar_t *defaultValue = nullptr, int index = 0) const;
   int32_t getValueAsInt(const wchar_t *path, int32_t defaultValue, int index = 0) const;
   uint32_t getValueAsUInt(const wchar_t *path, uint32_t defaultValue, int index = 0) const;
   int64_t getValueAsInt64(const wchar_t *path, int64_t defaultValue, int index = 0) const;
   uint64_t getValueAsUInt64(const wchar_t *path, uint64_t defaultValue, int index = 0) const;
   double getValueAsDouble(const wchar_t *path, double defaultValue, int index = 0) const;
   bool getValueAsBoolean(const wchar_t *path, bool defaultValue, int index = 0) const;

   // Null when the path does not exist.
   std::unique_ptr<ObjectArray<ConfigEntry>> getSubEntries(const wchar_t *path, const wchar_t *mask = nullptr) const;
   std::unique_ptr<ObjectArray<ConfigEntry>> getOrderedSubEntries(const wchar_t *path, const wchar_t *mask = nullptr) const;

   // Creates the path as needed and replaces its values by this one.
   bool setValue(const wchar_t *path, const wchar_t *value);
   bool setValue(const wchar_t *path, int32_t value);
   bool setValue(const wchar_t *path, uint32_t value);
   bool setValue(const wchar_t *path, int64_t value);
   bool setValue(const wchar_t *path, uint64_t value);
   // Creates the path as needed and appends a value.
   bool addValue(const wchar_t *path, const wchar_t *value);

   // The tree as an XML document below the given top element.
   String createXml(const char *topTag = "config") const;

   // The tree as text lines for a log: each entry on its own line, indented
   // three blanks per level, "name = value" once per value. Values of the
   // entries that isSecret accepts (by entry name) are written as "********",
   // so passwords and keys never reach the output.
   void print(const std::function<void(const wchar_t *line)> &output,
              const std::function<bool(const wchar_t *name)> &isSecret = nullptr) const;

   const StringList &getErrors() const { return m_errors; }
   void addError(const wchar_t *file, int line, const wchar_t *format, ...);
};
