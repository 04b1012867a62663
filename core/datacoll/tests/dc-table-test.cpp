// A collected table brought in line with its item's column definitions.
#include "dc-test-fixture.h"

#include <ovcore-datacoll-table.h>

#include <ovtable.h>

#include <string>
#include <vector>

namespace
{
// Runs updateResultColumns on small tables and compares the outcome as one line of text. TableOf
// gives each cell the name of its own column, so after a reordering the cells show whether the
// data moved along with the headers. Describe turns the changed table into that text, and
// tableItem supplies the item whose definitions and flags steer the change. The cases are
// independent: each has its own table and gets a new item.
std::shared_ptr<Table> TableOf(std::initializer_list<const wchar_t *> columns)
{
   auto table = std::make_shared<Table>();
   for (const wchar_t *column : columns)
      table->addColumn(column);
   table->addRow();
   for (int c = 0; c < table->getNumColumns(); c++)
      table->setAt(0, c, table->getColumnName(c));
   return table;
}

// "name:type:display[:I]" per column, then the first row's cells.
std::wstring Describe(const Table &table)
{
   std::wstring text;
   for (int c = 0; c < table.getNumColumns(); c++)
   {
      const TableColumnDefinition *column = table.getColumnDefinition(c);
      text += std::wstring(column->getName()) + L":" + std::to_wstring(column->getDataType()) + L":" + column->getDisplayName() +
              (column->isInstanceColumn() ? L":I" : L"") + L" ";
   }
   text += L"|";
   for (int c = 0; c < table.getNumColumns(); c++)
   {
      // A cell without a value is printed as "-", which keeps it apart from an empty text. Columns
      // added by the update show up this way.
      const wchar_t *cell = table.getAsString(0, c);
      text += L" " + std::wstring((cell != nullptr) ? cell : L"-");
   }
   return text;
}
} // namespace

class TableColumnsTest : public DataCollectionTest
{
 protected:
   std::shared_ptr<DCTable> tableItem(int origin, uint32_t flags, const std::vector<DCTableColumn> &columns)
   {
      auto item = std::make_shared<DCTable>(900, L"Table", origin, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
      item->setFlags(flags);
      for (const DCTableColumn &column : columns)
         item->addColumn(column);
      return item;
   }
};

TEST_F(TableColumnsTest, DefinedColumnsComeFirstInTheirOrderWithTheirTypes)
{
   struct Case
   {
      const char *what;
      int origin;
      uint32_t flags;
      std::vector<DCTableColumn> columns;
      // The update changes this table in place; the constant case only fixes the pointer, not the
      // table behind it.
      std::shared_ptr<Table> table;
      const wchar_t *expected;
   };
   // Types appear as numbers: 0 for INT32, 3 for UINT64, 4 for STRING, which is also what a column
   // of TableOf starts with. In the first case the definitions A, B meet the columns B, X, a: "a"
   // matches A without regard to case, keeps its spelling, moves to the front and becomes an INT32
   // instance column, B follows, and the undefined X goes last. In the repeated case the first
   // definition wins, so A is added once, as INT32.
   const Case cases[] = {
      {"reordered", DCI_ORIGIN_AGENT, 0,
       {DCTableColumn(L"A", DCI_DATA_TYPE_INT32 | TCF_INSTANCE_COLUMN), DCTableColumn(L"B", DCI_DATA_TYPE_STRING, nullptr, L"Bee")},
       TableOf({L"B", L"X", L"a"}), L"a:0:A:I B:4:Bee X:4:X | a B X"},
      {"a missing column is added empty at its place", DCI_ORIGIN_AGENT, 0,
       {DCTableColumn(L"A", DCI_DATA_TYPE_STRING), DCTableColumn(L"C", DCI_DATA_TYPE_UINT64)}, TableOf({L"A", L"B"}),
       L"A:4:A C:3:C B:4:B | A - B"},
      {"the SNMP instance column stays first", DCI_ORIGIN_SNMP, DCObject::SNMP_INSTANCE_COLUMN, {DCTableColumn(L"A", DCI_DATA_TYPE_INT32)},
       TableOf({L"INSTANCE", L"Y", L"A"}), L"INSTANCE:4:INSTANCE A:0:A Y:4:Y | INSTANCE A Y"},
      {"an instance column asked for only by SNMP items", DCI_ORIGIN_AGENT, DCObject::SNMP_INSTANCE_COLUMN,
       {DCTableColumn(L"A", DCI_DATA_TYPE_INT32)}, TableOf({L"INSTANCE", L"A"}), L"A:0:A INSTANCE:4:INSTANCE | A INSTANCE"},
      {"a repeated definition", DCI_ORIGIN_AGENT, 0, {DCTableColumn(L"A", DCI_DATA_TYPE_INT32), DCTableColumn(L"a", DCI_DATA_TYPE_FLOAT)},
       TableOf({L"B"}), L"A:0:A B:4:B | - B"},
   };
   for (const Case &c : cases)
   {
      tableItem(c.origin, c.flags, c.columns)->updateResultColumns(c.table);
      EXPECT_EQ(Describe(*c.table), c.expected) << c.what;
   }
}
