// Instance strings of table rows: the instance columns' texts joined, and the row found by one.
#include "ovtable.h"

#include <algorithm>

// Identifies a row by the texts of its instance columns, joined in column order with
// INSTANCE_SEPARATOR, and finds a row by comparing such strings. An invalid row, or a table
// without instance columns, gives an empty string.
String Table::instanceString(int row) const
{
   StringBuffer sb;
   if (!validRow(row))
      return String(std::move(sb));
   bool first = true;
   for (size_t i = 0; i < m_columns.size(); i++)
   {
      if (!m_columns[i].isInstanceColumn())
         continue;
      if (!first)
         sb.append(INSTANCE_SEPARATOR);
      const wchar_t *value = m_rows[row].cells[i].value();
      sb.append((value != nullptr) ? value : L"");
      first = false;
   }
   return String(std::move(sb));
}

// The size counts characters including the terminator: with size 5, "abcdefg" is cut to "abcd".
// With size 0 nothing is written.
wchar_t *Table::buildInstanceString(int row, wchar_t *buffer, size_t size) const
{
   if (size == 0)
      return buffer;
   String instance = instanceString(row);
   size_t length = std::min(instance.length(), size - 1);
   wmemcpy(buffer, instance.cstr(), length);
   buffer[length] = 0;
   return buffer;
}

int Table::findRowByInstance(const wchar_t *instance) const
{
   if (instance == nullptr)
      return -1;
   // Builds the string of each row anew and returns the first match, so the cost grows with the
   // table.
   for (size_t row = 0; row < m_rows.size(); row++)
      if (instanceString(static_cast<int>(row)).equals(instance))
         return static_cast<int>(row);
   return -1;
}
