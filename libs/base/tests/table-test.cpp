// Tables: columns and cells, column edits that move the cells with them, instance strings,
// copies with the extended attributes, and dumps as delimited text.
#include <gtest/gtest.h>
#include "ovtable.h"

#include <cstdio>

namespace
{
// Queue-statistics shaped table: an instance column and typed numbers.
Table MakeTable()
{
   Table t;
   t.setTitle(L"Queues");
   t.addColumn(L"NAME", 4, L"Queue name", true);
   t.addColumn(L"CURRENT", 3, L"Current size");
   t.addColumn(L"AVERAGE", 5);
   // The values are typed so that each call of set() picks the overload for text, unsigned 64-bit
   // or double.
   const struct
   {
      const wchar_t *name;
      uint64_t current;
      double average;
   } rows[] = {{L"DataCollector", 12, 10.05859375}, {L"EventQueue", 0, 0.5}};
   for (const auto &r : rows)
   {
      t.addRow();
      t.set(0, r.name);
      t.set(1, r.current);
      t.set(2, r.average);
   }
   return t;
}
} // namespace

TEST(Table, ColumnsAndCells)
{
   Table t = MakeTable();
   EXPECT_STREQ(t.getTitle(), L"Queues");
   EXPECT_EQ(t.getNumColumns(), 3);
   EXPECT_EQ(t.getNumRows(), 2);
   // Column names are looked up without regard to case.
   EXPECT_EQ(t.getColumnIndex(L"current"), 1);
   EXPECT_EQ(t.getColumnIndex(L"missing"), -1);
   EXPECT_EQ(t.getColumnIndex(nullptr), -1);
   EXPECT_STREQ(t.getColumnName(2), L"AVERAGE");
   EXPECT_EQ(t.getColumnName(3), nullptr);
   EXPECT_EQ(t.getColumnName(-1), nullptr);
   EXPECT_EQ(t.getColumnDataType(1), 3);
   EXPECT_STREQ(t.getColumnDefinition(1)->getDisplayName(), L"Current size");
   EXPECT_STREQ(t.getColumnDefinition(2)->getDisplayName(), L"AVERAGE"); // no display name: the name
   EXPECT_TRUE(t.getColumnDefinition(0)->isInstanceColumn());

   EXPECT_STREQ(t.getAsString(0, 0), L"DataCollector");
   // Doubles are kept as text with six decimals, so 10.05859375 is rounded to 10.058594.
   EXPECT_STREQ(t.getAsString(0, 2), L"10.058594");
   EXPECT_EQ(t.getAsUInt64(0, 1), 12u);
   EXPECT_DOUBLE_EQ(t.getAsDouble(1, 2), 0.5);
   // The default is returned for a row that does not exist. Comparing with a std::wstring compares
   // the characters and not the pointers.
   EXPECT_EQ(t.getAsString(5, 0, L"dflt"), std::wstring(L"dflt"));
   EXPECT_EQ(t.getAsString(0, -1), nullptr);

   // Typed getters read the leading number; missing cells read as 0.
   t.addRow();
   t.setAt(2, 1, L"-5 items");
   // This value does not fit in 32 bits, so it shows that the 64-bit path is used both ways.
   t.setAt(2, 2, static_cast<int64_t>(-9000000000LL));
   EXPECT_EQ(t.getAsInt(2, 1), -5);
   EXPECT_EQ(t.getAsInt64(2, 2), -9000000000LL);
   EXPECT_EQ(t.getAsInt(2, 0), 0);
   EXPECT_EQ(t.getAsString(2, 0), nullptr);
   // The cast selects the text overload. A null text turns the cell back into a missing one.
   t.setAt(2, 1, static_cast<const wchar_t *>(nullptr));
   EXPECT_EQ(t.getAsString(2, 1), nullptr);
   // The table takes over the allocated string, so the test must not free it.
   t.setPreallocatedAt(2, 0, MemCopyStringW(L"owned"));
   t.setPreallocatedAt(9, 0, MemCopyStringW(L"dropped")); // freed, not leaked
   EXPECT_STREQ(t.getAsString(2, 0), L"owned");
   t.setAt(9, 9, L"ignored");
   // set() goes to the last row added, which is row 2. The value is the largest unsigned 32-bit
   // number and would not fit a signed one.
   t.set(1, 4294967295u);
   EXPECT_EQ(t.getAsUInt(2, 1), 4294967295u);
}

TEST(Table, ColumnEditsMoveCells)
{
   Table t = MakeTable();
   // Inserting at 0 moves each existing column one place to the right together with its cells, and
   // the new column starts with missing cells.
   t.insertColumn(0, L"INSTANCE", 4);
   EXPECT_EQ(t.getColumnIndex(L"NAME"), 1);
   EXPECT_EQ(t.getAsString(0, 0), nullptr);
   EXPECT_STREQ(t.getAsString(0, 1), L"DataCollector");
   t.insertColumn(99, L"X"); // out of range: ignored
   EXPECT_EQ(t.getNumColumns(), 4);

   // The order goes from INSTANCE, NAME, CURRENT, AVERAGE to INSTANCE, AVERAGE, CURRENT, NAME.
   // Names and cells must move together.
   t.swapColumns(1, 3);
   EXPECT_STREQ(t.getColumnName(1), L"AVERAGE");
   EXPECT_STREQ(t.getAsString(0, 3), L"DataCollector");
   EXPECT_STREQ(t.getAsString(0, 1), L"10.058594");

   // With AVERAGE gone, CURRENT is at 1 and NAME at 2, which is the index used from here on.
   t.deleteColumn(1);
   EXPECT_EQ(t.getNumColumns(), 3);
   EXPECT_EQ(t.getColumnIndex(L"AVERAGE"), -1);
   EXPECT_STREQ(t.getAsString(1, 2), L"EventQueue");

   // A column added after the rows widens them too: its cells read as missing but can be set.
   int added = t.addColumn(L"LATE");
   EXPECT_EQ(added, 3);
   EXPECT_EQ(t.getAsString(0, added), nullptr);
   t.setAt(1, added, L"v");
   EXPECT_STREQ(t.getAsString(1, added), L"v");

   // The second row moves up to index 0. Deleting row 7, which does not exist, changes nothing.
   t.deleteRow(0);
   t.deleteRow(7);
   EXPECT_EQ(t.getNumRows(), 1);
   EXPECT_STREQ(t.getAsString(0, 2), L"EventQueue");
}

TEST(Table, InstanceStrings)
{
   Table t;
   t.addColumn(L"a", 4, nullptr, true);
   t.addColumn(L"v");
   t.addColumn(L"b", 4, nullptr, true);
   t.addRow();
   t.set(0, L"x");
   t.set(1, L"value");
   t.set(2, L"y");
   t.addRow();
   t.set(0, L"z"); // "b" left missing

   wchar_t buffer[256];
   // The values of the instance columns are joined with "~~~", and column "v" is left out because
   // it is not one of them.
   EXPECT_STREQ(t.buildInstanceString(0, buffer, 256), L"x~~~y");
   // A missing value counts as empty but the separator stays, so the number of parts does not
   // depend on the data.
   EXPECT_STREQ(t.buildInstanceString(1, buffer, 256), L"z~~~");
   // The size includes the terminating null, so a size of 3 leaves room for two characters.
   EXPECT_STREQ(t.buildInstanceString(0, buffer, 3), L"x~");
   EXPECT_STREQ(t.buildInstanceString(5, buffer, 256), L"");
   EXPECT_EQ(t.findRowByInstance(L"x~~~y"), 0);
   EXPECT_EQ(t.findRowByInstance(L"z~~~"), 1);
   // The whole instance string must match; the first part alone finds nothing.
   EXPECT_EQ(t.findRowByInstance(L"x"), -1);
   EXPECT_EQ(t.findRowByInstance(nullptr), -1);

   Table plain;
   plain.addColumn(L"only");
   plain.addRow();
   plain.set(0, L"text");
   // Without an instance column the string is empty, even though the row has text.
   EXPECT_STREQ(plain.buildInstanceString(0, buffer, 256), L"");
}

TEST(Table, CopiesAndExtendedAttributes)
{
   Table source = MakeTable();
   source.setExtendedFormat(true);
   source.setObjectIdAt(1, 42);
   source.setBaseRowAt(1, 0);
   source.setCellStatusAt(1, 1, 3);
   source.setCellObjectIdAt(1, 1, 77);

   Table copy(source);
   // Changing the source after the copy shows that the copy has cells of its own.
   source.setAt(0, 0, L"changed");
   EXPECT_STREQ(copy.getAsString(0, 0), L"DataCollector");
   EXPECT_TRUE(copy.isExtendedFormat());
   EXPECT_EQ(copy.getObjectId(1), 42u);
   EXPECT_EQ(copy.getBaseRow(1), 0);
   EXPECT_EQ(copy.getBaseRow(0), -1);
   EXPECT_EQ(copy.getCellStatus(1, 1), 3);
   EXPECT_EQ(copy.getCellStatus(0, 1), -1);
   EXPECT_EQ(copy.getCellObjectId(1, 1), 77u);

   // The target has two of the source's three columns. copyRow returns the index of the new row,
   // or -1 when the source has no such row, and takes the row's object id along.
   Table target;
   target.addColumn(L"NAME", 4, nullptr, true);
   target.addColumn(L"CURRENT", 3);
   EXPECT_EQ(target.copyRow(source, 1), 0);
   EXPECT_EQ(target.copyRow(source, 5), -1);
   EXPECT_STREQ(target.getAsString(0, 0), L"EventQueue");
   EXPECT_EQ(target.getObjectId(0), 42u);
   target.addColumn(L"MORE"); // the copied row grows with the table
   EXPECT_EQ(target.getAsString(0, 2), nullptr);
}

TEST(Table, DumpAsDelimitedText)
{
   Table t = MakeTable();
   // A row with no cells set must still be dumped with its separators, as ";;" or ",,".
   t.addRow();
   char *text = nullptr;
   size_t size = 0;
   // The stream allocates the buffer and sets text and size when it is flushed or closed. So text
   // is read after fclose and released with free.
   FILE *out = open_memstream(&text, &size);
   t.dump(out, true, L';');
   t.dump(out, false, L',');
   fclose(out);
   EXPECT_STREQ(text, "NAME;CURRENT;AVERAGE\nDataCollector;12;10.058594\nEventQueue;0;0.500000\n;;\n"
                      "DataCollector,12,10.058594\nEventQueue,0,0.500000\n,,\n");
   free(text);
}
