// A table on the terminal: each column as wide as its widest cell, a header
// line of column names and a rule under it.
#include "ovget.h"

#include <ovtable.h>
#include <ovterminal.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

static const wchar_t *Heading(const Table &table, int column)
{
   const TableColumnDefinition *definition = table.getColumnDefinition(column);
   return definition->getDisplayName();
}

static std::wstring Line(const std::vector<std::wstring> &cells, const std::vector<size_t> &widths, const wchar_t *separator)
{
   std::wstring line;
   for (size_t i = 0; i < cells.size(); i++)
   {
      if (i > 0)
         line.append(separator);
      line.append(cells[i]);
      if (i + 1 < cells.size())
         line.append(widths[i] - cells[i].size(), L' ');
   }
   line.push_back(L'\n');
   return line;
}

void PrintFormattedTable(const Table &table)
{
   int columns = table.getNumColumns();
   std::vector<size_t> widths(columns);
   std::vector<std::wstring> header;
   for (int c = 0; c < columns; c++)
   {
      header.emplace_back(Heading(table, c));
      widths[c] = header.back().size();
      for (int r = 0; r < table.getNumRows(); r++)
         widths[c] = std::max(widths[c], wcslen(table.getAsString(r, c, L"")));
   }
   std::vector<std::wstring> rule;
   for (int c = 0; c < columns; c++)
      rule.emplace_back(widths[c], L'-');

   std::wstring text = Line(header, widths, L" | ") + Line(rule, widths, L"-+-");
   for (int r = 0; r < table.getNumRows(); r++)
   {
      std::vector<std::wstring> cells;
      for (int c = 0; c < columns; c++)
         cells.emplace_back(table.getAsString(r, c, L""));
      text.append(Line(cells, widths, L" | "));
   }
   WriteToTerminal(text.c_str());
}
