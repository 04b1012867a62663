// Tables written out line by line, with or without a header, to the debug log or a file.
#include "ovtable.h"
#include "ovlog.h"

// Turns a table into delimited lines and hands each to a writer, which decides where it goes. Both
// dump() methods use it: one writes to the debug log under a tag, the other to an open file as
// UTF-8.
template <typename Writer> void Table::writeLines(bool withHeader, wchar_t delimiter, Writer write) const
{
   if (withHeader)
   {
      StringBuffer line;
      for (size_t i = 0; i < m_columns.size(); i++)
      {
         if (i > 0)
            line.append(delimiter);
         line.append(m_columns[i].getName());
      }
      write(line);
   }
   for (const Row &r : m_rows)
   {
      StringBuffer line;
      for (size_t i = 0; i < r.cells.size(); i++)
      {
         if (i > 0)
            line.append(delimiter);
         // A null cell is written as empty text and keeps its delimiter, so later cells stay under
         // their columns.
         const wchar_t *value = r.cells[i].value();
         line.append((value != nullptr) ? value : L"");
      }
      write(line);
   }
}

void Table::dump(const wchar_t *tag, int level, const wchar_t *prefix, bool withHeader, wchar_t delimiter) const
{
   // Checked first, so that no line is built when the tag's debug level is too low to show it.
   if (ovlog_get_debug_level_tag(tag) < level)
      return;
   const wchar_t *linePrefix = (prefix != nullptr) ? prefix : L"";
   writeLines(withHeader, delimiter, [&](const String &line) { ovlog_debug_tag(tag, level, L"%ls%ls", linePrefix, line.cstr()); });
}

void Table::dump(FILE *out, bool withHeader, wchar_t delimiter) const
{
   writeLines(withHeader, delimiter, [out](const String &line) {
      // The converted text is a separate block for each line and is freed once written.
      char *utf8 = line.getUTF8String();
      fputs(utf8, out);
      fputc('\n', out);
      MemFree(utf8);
   });
}
