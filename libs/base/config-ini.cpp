// INI text into the configuration tree: [section/path] headers, "name = value" lines and
// "#" comments, each entry remembering the file and line it came from.
#include "ovconfig.h"

// Finds the child or creates it, remembering where it was first written.
static ConfigEntry *OpenEntry(ConfigEntry *parent, const wchar_t *name, const wchar_t *file, int line)
{
   ConfigEntry *e = parent->findEntry(name);
   return (e != nullptr) ? e : new ConfigEntry(name, parent, file, line);
}

static ConfigEntry *OpenSection(ConfigEntry *root, const String &path, const wchar_t *file, int line)
{
   ConfigEntry *current = root;
   StringList names = path.split(L"/", true);
   for (const wchar_t *name : names)
      if (*name != 0)
         current = OpenEntry(current, name, file, line);
   return (current != root) ? current : nullptr;
}

static String UnquoteValue(const String &value)
{
   size_t len = value.length();
   if (len >= 2 && value.charAt(0) == L'"' && value.charAt(len - 1) == L'"')
      return value.substring(1, static_cast<ssize_t>(len - 2));
   return value;
}

bool Config::parseIni(const char *text, size_t length, const wchar_t *file, const wchar_t *defaultSection, bool ignoreErrors)
{
   size_t pos = (length >= 3 && !memcmp(text, "\xEF\xBB\xBF", 3)) ? 3 : 0;
   ConfigEntry *section = nullptr;
   bool valid = true;
   for (int lineNumber = 1; pos < length; lineNumber++)
   {
      const char *eol = static_cast<const char *>(memchr(text + pos, '\n', length - pos));
      size_t lineLength = (eol != nullptr) ? static_cast<size_t>(eol - (text + pos)) : length - pos;
      String line = String(text + pos, lineLength).trimmed();
      pos += lineLength + 1;

      if (line.isEmpty() || line.charAt(0) == L'#')
         continue;

      if (line.charAt(0) == L'[')
      {
         ConfigEntry *opened = nullptr;
         if (line.charAt(line.length() - 1) == L']')
            opened = OpenSection(m_root, line.substring(1, static_cast<ssize_t>(line.length()) - 2), file, lineNumber);
         if (opened == nullptr)
         {
            addError(file, lineNumber, L"invalid section header \"%ls\"", line.cstr());
            valid = false;
            continue;
         }
         section = opened;
         continue;
      }

      ssize_t eq = line.find(L'=');
      String key = (eq > 0) ? line.left(static_cast<size_t>(eq)).trimmed() : String();
      if (key.isEmpty())
      {
         addError(file, lineNumber, (eq < 0) ? L"expected \"key = value\"" : L"missing key name before \"=\"");
         valid = false;
         continue;
      }
      if (section == nullptr && defaultSection != nullptr)
         section = OpenSection(m_root, String(defaultSection), file, lineNumber);
      if (section == nullptr)
         section = m_root;
      String value = line.substring(static_cast<size_t>(eq) + 1).trimmed();
      ConfigEntry *entry = OpenEntry(section, key.cstr(), file, lineNumber);
      if (!value.isEmpty())
         entry->addValue(UnquoteValue(value).cstr());
   }
   return valid || ignoreErrors;
}
