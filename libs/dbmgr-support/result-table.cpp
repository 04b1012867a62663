// Terminal form of a select result: column names over aligned cells.
#include "dbmgr-internal.h"
#include <ovterminal.h>
#include <vector>

// Writes exactly width + 2 characters for text no longer than width: a space, the text and the
// filling. With width 5, "abc" gets one space before and three after it, 7 in all. The separator
// line in PrintResultTable counts on this.
static void AppendPadded(StringBuffer &line, const String &text, size_t width)
{
   line.append(L' ');
   line.append(text);
   for (size_t i = text.length(); i < width + 1; i++)
      line.append(L' ');
}

// Goes by the number of cells, so widths needs at least as many entries.
static void AppendRow(StringBuffer &output, const std::vector<String> &cells, const std::vector<size_t> &widths)
{
   StringBuffer line;
   for (size_t c = 0; c < cells.size(); c++)
   {
      if (c > 0)
         line.append(L'|');
      AppendPadded(line, cells[c], widths[c]);
   }
   output.append(line);
   output.append(L'\n');
}

// All cells are collected before anything is printed, because a column's width is known only after
// its last row. The whole result is therefore held in memory as text.
void PrintResultTable(db_result_t *result)
{
   int columns = DBGetNumColumns(result);
   int rows = DBGetNumRows(result);
   std::vector<std::vector<String>> lines(rows + 1, std::vector<String>(columns));
   std::vector<size_t> widths(columns, 0);
   for (int c = 0; c < columns; c++)
   {
      wchar_t name[256] = L"";
      DBGetColumnName(result, c, name, countof(name));
      lines[0][c] = name;
      for (int r = 0; r < rows; r++)
         lines[r + 1][c] = DBGetFieldAsString(result, r, c);
      for (int r = 0; r <= rows; r++)
         widths[c] = std::max(widths[c], lines[r][c].length());
   }

   StringBuffer output;
   AppendRow(output, lines[0], widths);
   for (int c = 0; c < columns; c++)
   {
      if (c > 0)
         output.append(L'+');
      // The extra 2 covers the spaces around each cell, which puts every '+' under a '|'.
      output.repeat(L"-", widths[c] + 2);
   }
   output.append(L'\n');
   for (int r = 1; r <= rows; r++)
      AppendRow(output, lines[r], widths);
   WriteToTerminal(output);
}
