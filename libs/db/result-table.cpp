// Results as tables, for callers that show or pass on a whole result (the
// database manager prints selects this way), and row by row.
#include "dbinternal.h"
#include <ovtable.h>

void DBResultToTable(db_result_t *result, Table *table)
{
   int columns = DBGetNumColumns(result);
   for (int c = 0; c < columns; c++)
   {
      wchar_t name[256];
      if (!DBGetColumnName(result, c, name, countof(name)))
         name[0] = 0;
      table->addColumn(name);
   }
   int rows = DBGetNumRows(result);
   for (int r = 0; r < rows; r++)
   {
      int row = table->addRow();
      for (int c = 0; c < columns; c++)
         table->setPreallocatedAt(row, c, DBGetField(result, r, c, nullptr, 0));
   }
}

bool DBReadRows(db_result_t *result, const std::function<void(db_result_t *, int)> &readRow)
{
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      readRow(result, i);
   DBFreeResult(result);
   return true;
}
