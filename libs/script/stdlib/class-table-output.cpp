// The "Table" methods that show a table: print to the script's output and
// trace to the debug log.
#include "class-table.h"
#include <algorithm>
#include <vector>

static const wchar_t *CellText(const Table &table, int row, int column)
{
   return table.getAsString(row, column, L"");
}

// Each column as wide as its name or its widest cell.
static std::vector<size_t> ColumnWidths(const Table &table)
{
   std::vector<size_t> widths;
   for (int column = 0; column < table.getNumColumns(); column++)
   {
      size_t width = wcslen(table.getColumnName(column));
      for (int row = 0; row < table.getNumRows(); row++)
         width = std::max(width, wcslen(CellText(table, row, column)));
      widths.push_back(width);
   }
   return widths;
}

template <typename TextOf> static void PrintLine(OVSL_VM *vm, const std::vector<size_t> &widths, TextOf textOf)
{
   StringBuffer line(L"|");
   for (size_t column = 0; column < widths.size(); column++)
   {
      const wchar_t *text = textOf(static_cast<int>(column));
      line.append(L' ').append(text);
      for (size_t length = wcslen(text); length < widths[column]; length++)
         line.append(L' ');
      line.append(L" |");
   }
   line.append(L'\n');
   vm->getEnvironment()->print(line);
}

int TableMethodPrint(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   const Table &table = *SharedTableOf(object);
   std::vector<size_t> widths = ColumnWidths(table);
   PrintLine(vm, widths, [&table](int column) { return table.getColumnName(column); });
   for (int row = 0; row < table.getNumRows(); row++)
      PrintLine(vm, widths, [&table, row](int column) { return CellText(table, row, column); });
   return OVSL_ERR_SUCCESS;
}

// Arguments: debug tag (null: "ovsl.trace"), level, line prefix, header flag,
// delimiter (its first character; "," when empty).
int TableMethodTrace(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 2 || argc > 5)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isNull() && !argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if (!argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if ((argc > 2 && !argv[2]->isString()) || (argc > 4 && !argv[4]->isString()))
      return OVSL_ERR_NOT_STRING;
   const wchar_t *tag = argv[0]->isNull() ? L"ovsl.trace" : argv[0]->getValueAsCString();
   const wchar_t *prefix = (argc > 2) ? argv[2]->getValueAsCString() : L"";
   bool withHeader = (argc < 4) || argv[3]->isTrue();
   wchar_t delimiter = (argc > 4) ? argv[4]->getValueAsCString()[0] : 0;
   SharedTableOf(object)->dump(tag, argv[1]->getValueAsInt32(), prefix, withHeader, (delimiter != 0) ? delimiter : L',');
   return OVSL_ERR_SUCCESS;
}
