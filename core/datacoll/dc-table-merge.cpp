// A cluster's table value: its members' tables folded one by one into a
// copy of the first. Rows are matched by instance string; the numeric
// columns of a row present in both are combined by the column's
// aggregation code, in the arithmetic of the column's data type.
#include "ovcore-datacoll-table.h"

#include <ovtable.h>

namespace
{
// Folds a source table into a destination table and changes only the destination. mergeValues
// finds the matching row and the columns to combine, CombineCell picks the number type, and
// Combine does the arithmetic on two values. mergedCount is the destination's weight in an
// average, so the caller has to pass the number of tables already folded: 1 for the second table,
// 2 for the third.
template <typename T> T Combine(int aggregation, T destination, T source, int mergedCount)
{
   switch (aggregation)
   {
      case DCT_AGG_SUM:
         return destination + source;
      case DCT_AGG_AVERAGE:
         // A running average: 10 and 20 with mergedCount 1 give (10 * 1 + 20) / 2 = 15, and adding
         // 30 with mergedCount 2 gives (15 * 2 + 30) / 3 = 20.
         return (destination * static_cast<T>(mergedCount) + source) / static_cast<T>(mergedCount + 1);
      case DCT_AGG_MIN:
         return (source < destination) ? source : destination;
      case DCT_AGG_MAX:
         return (source > destination) ? source : destination;
      default:
         return destination;
   }
}

void CombineCell(Table *destination, int destinationRow, const Table &source, int sourceRow, int column, int dataType, int aggregation,
                 int mergedCount)
{
   switch (dataType)
   {
      // Both widths are computed in 64 bits, so a sum of 32-bit values such as 4000000000 +
      // 1000000000 does not wrap in the addition.
      case DCI_DATA_TYPE_UINT32:
      case DCI_DATA_TYPE_UINT64:
         destination->setAt(destinationRow, column,
                            Combine(aggregation, destination->getAsUInt64(destinationRow, column), source.getAsUInt64(sourceRow, column),
                                    mergedCount));
         break;
      case DCI_DATA_TYPE_FLOAT:
         destination->setAt(destinationRow, column,
                            Combine(aggregation, destination->getAsDouble(destinationRow, column), source.getAsDouble(sourceRow, column),
                                    mergedCount));
         break;
      default:
         destination->setAt(destinationRow, column,
                            Combine(aggregation, destination->getAsInt64(destinationRow, column), source.getAsInt64(sourceRow, column),
                                    mergedCount));
         break;
   }
}
} // namespace

void DCTable::mergeValues(Table *destination, const Table &source, int mergedCount) const
{
   std::vector<DCTableColumn> columns = getColumns();
   wchar_t instance[256];
   for (int row = 0; row < source.getNumRows(); row++)
   {
      source.buildInstanceString(row, instance, 256);
      int destinationRow = destination->findRowByInstance(instance);
      if (destinationRow == -1)
      {
         // A row with no match is taken over whole, with nothing to combine.
         destination->copyRow(source, row);
         continue;
      }
      for (const DCTableColumn &column : columns)
      {
         // Texts have no arithmetic, and the instance columns are what the two rows were matched
         // by.
         if ((column.getDataType() == DCI_DATA_TYPE_STRING) || column.isInstanceColumn())
            continue;
         // This index, found in the destination, is used to read the source as well, so both
         // tables need the same column order.
         int index = destination->getColumnIndex(column.getName());
         if (index != -1)
            CombineCell(destination, destinationRow, source, row, index, column.getDataType(),
                        (column.getFlags() & TCF_AGGREGATE_MASK) >> TCF_AGGREGATE_SHIFT, mergedCount);
      }
   }
}
