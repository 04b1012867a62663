// A target's rows of a summary table: the rows of its named table items, or
// one row (one per instance in multi-instance mode) filled from its
// matching single-value items, multi-valued cells spread over the rows below.
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"

#include <ovtable.h>
#include <ovtext.h>

// Items a summary reports: active, with a value, readable by the user.
static bool IsReportable(const DCObject &item, int type, uint32_t userId)
{
   return (item.getType() == type) && (item.getStatus() == ITEM_STATUS_ACTIVE) && item.hasValue() && item.hasAccess(userId);
}

// Column 0 holds the target's name, and the object id is attached to the row. In multi-instance
// mode InstanceRow adds the instance in column 1.
static int AddTargetRow(Table *result, const NetObj &target)
{
   int row = result->addRow();
   result->setObjectIdAt(row, target.getId());
   result->setAt(row, 0, target.getName());
   return row;
}

// The row of the item's instance among the target's rows from firstRow on.
static int InstanceRow(Table *result, int firstRow, const NetObj &target, const wchar_t *instance)
{
   // Starting at firstRow keeps rows that were in the result before this target from being reused
   // for an equal instance name. With firstRow 5 and rows 5 "eth0" and 6 "eth1", "eth1" gives 6
   // and "eth2" is added as row 7.
   for (int row = firstRow; row < result->getNumRows(); row++)
   {
      if (wcscmp(result->getAsString(row, 1, L""), instance) == 0)
         return row;
   }
   int row = AddTargetRow(result, target);
   result->setAt(row, 1, instance);
   return row;
}

static int ChooseRow(Table *result, int firstRow, bool multiInstance, const NetObj &target, const DCItem &item)
{
   // Items of different columns meet on one row when their instance names are equal.
   if (multiInstance)
      return InstanceRow(result, firstRow, target, item.getInstanceName().cstr());
   // The first matching item creates the row and later columns reuse it: with firstRow 5 and five
   // rows, row 5 is added, and the next call finds six rows and returns 5. A target without
   // matching items gets no row.
   return (result->getNumRows() > firstRow) ? firstRow : AddTargetRow(result, target);
}

// The definition belongs to the whole column, while this runs for each item written to it, so the
// last item's type and units stand.
static void DescribeColumn(Table *result, int column, const DCItem &item)
{
   TableColumnDefinition *definition = result->getColumnDefinition(column);
   definition->setDataType(item.getTransformedDataType());
   definition->setUnitName(item.getUnitName().cstr());
   definition->setMultiplier(item.getMultiplier());
   // The mask picks the selection bits out of the flags, and the shift brings them down to a plain
   // number.
   definition->setMultipliersSelection(static_cast<int32_t>((item.getFlags() & DCObject::MULTIPLIERS_SELECTION_MASK) >>
                                                            DCObject::MULTIPLIERS_SELECTION_SHIFT));
}

static void SetCell(Table *result, int row, int column, const wchar_t *value, const DCItem &item)
{
   result->setAt(row, column, value);
   result->setCellStatusAt(row, column, item.getThresholdSeverity());
   result->setCellObjectIdAt(row, column, item.getId());
}

// Part k of the value goes k rows below the chosen one; rows missing there
// are added with the chosen row as their base.
static void SpreadValue(Table *result, int row, int column, const String &value, const String &separator, const DCItem &item,
                        uint32_t targetId)
{
   StringList parts = value.split(separator.cstr());
   for (int k = 0; k < parts.size(); k++)
   {
      int partRow = row + k;
      // Rows are added only where they are lacking. A value of three parts at row 4 of a five-row
      // result fills row 4 and adds rows 5 and 6, both with base row 4; a second multi-valued
      // column then reuses those rows.
      while (partRow >= result->getNumRows())
      {
         int added = result->addRow();
         result->setObjectIdAt(added, targetId);
         result->setBaseRowAt(added, row);
      }
      SetCell(result, partRow, column, parts.get(k), item);
   }
}

static void FillValue(Table *result, int row, int column, const SummaryTable &table, const SummaryTableColumn &definition,
                      const DCItem &item, uint32_t targetId)
{
   // Aggregation is decided first, so an aggregated value goes into one cell even if the column is
   // flagged as multi-valued.
   if (table.getAggregationFunction() != AggregationFunction::NONE)
   {
      SharedString value = item.getAggregateValue(table.getAggregationFunction(), table.getPeriodStart(), table.getPeriodEnd());
      SetCell(result, row, column, value.cstr(), item);
      return;
   }
   SharedString value = item.getLastValue();
   if (definition.getFlags() & COLUMN_DEFINITION_MULTIVALUED)
      SpreadValue(result, row, column, String(value.cstr()), definition.getSeparator(), item, targetId);
   else
      SetCell(result, row, column, value.cstr(), item);
}

void DataCollectionTarget::getDciValuesSummary(SummaryTable *table, Table *result, uint32_t userId)
{
   if (table->getFlags() & SUMMARY_TABLE_TABLE_DCI_SOURCE)
      getTableDciValuesSummary(table, result, userId);
   else
      getItemDciValuesSummary(table, result, userId);
}

void DataCollectionTarget::getItemDciValuesSummary(SummaryTable *table, Table *result, uint32_t userId)
{
   bool multiInstance = (table->getFlags() & SUMMARY_TABLE_MULTI_INSTANCE) != 0;
   // Leaves room for the name, and for the instance in multi-instance mode. The table's column 2
   // becomes result column 4 in that mode and 3 otherwise.
   int firstColumn = multiInstance ? 2 : 1;
   // Held for the whole walk, because the loop works on plain pointers taken from the list. It is
   // released by hand at the end, so a return added in between would have to unlock first.
   itemsLock().readLock();
   // Taken before this target adds a row; rows below this index were there already.
   int firstRow = result->getNumRows();
   for (int i = 0; i < table->getNumColumns(); i++)
   {
      const SummaryTableColumn *definition = table->getColumn(i);
      for (int j = 0; j < items().size(); j++)
      {
         DCObject *object = items().get(j);
         if (!IsReportable(*object, DCO_TYPE_ITEM, userId))
            continue;
         auto item = static_cast<DCItem *>(object);
         if (!definition->matches(*item))
            continue;
         int row = ChooseRow(result, firstRow, multiInstance, *this, *item);
         DescribeColumn(result, firstColumn + i, *item);
         FillValue(result, row, firstColumn + i, *table, *definition, *item, getId());
         // In single-row mode the first matching item in list order supplies the cell. In
         // multi-instance mode the walk goes on, since other matches may belong to other
         // instances.
         if (!multiInstance)
            break;
      }
   }
   itemsLock().unlock();
}

// Copies every row of the value, adding the value's columns the result lacks.
static void CopyTableRows(Table *result, const Table &value, const NetObj &target)
{
   for (int r = 0; r < value.getNumRows(); r++)
   {
      int row = AddTargetRow(result, target);
      for (int c = 0; c < value.getNumColumns(); c++)
      {
         // Columns are matched by name, so their order in the value does not matter. A column
         // added for the first row is found again for the next ones, and a value without rows adds
         // no columns.
         int column = result->getColumnIndex(value.getColumnName(c));
         if (column < 0)
            column = result->addColumn(*value.getColumnDefinition(c));
         result->setAt(row, column, value.getAsString(r, c));
      }
   }
}

void DataCollectionTarget::getTableDciValuesSummary(SummaryTable *table, Table *result, uint32_t userId)
{
   itemsLock().readLock();
   for (int i = 0; i < items().size(); i++)
   {
      DCObject *object = items().get(i);
      // The walk does not stop at a match, so several table items of the same name all contribute
      // their rows.
      if (!IsReportable(*object, DCO_TYPE_TABLE, userId) || (ov_wcsicmp(object->getName().cstr(), table->getTableDciName().cstr()) != 0))
         continue;
      // The shared pointer keeps this value alive while its rows are copied.
      std::shared_ptr<Table> value = static_cast<DCTable *>(object)->getLastValue();
      if (value != nullptr)
         CopyTableRows(result, *value, *this);
   }
   itemsLock().unlock();
}
