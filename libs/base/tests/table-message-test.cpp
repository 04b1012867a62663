// Tables in messages: header, columns and cells, pages that cover each row once, row and cell
// attributes of the extended format, and the same table read back.
#include <gtest/gtest.h>
#include "ovcp-fields.h"
#include "ovcp.h"
#include "ovtable.h"

#include <string>

namespace
{
// Builds rows numbered from 1 in the first column, with "eth" and the zero-based row number in the
// second. Row 1 has no second cell, so tables of two or more rows also cover a missing cell: three
// rows give 1/eth0, 2/missing, 3/eth2.
Table MakeTable(int rows, bool extended)
{
   Table t;
   t.setTitle(L"Interfaces");
   t.setSource(2);
   t.setExtendedFormat(extended);
   t.addColumn(L"IFINDEX", 0, L"Index", true);
   t.addColumn(L"NAME");
   t.getColumnDefinition(1)->setUnitName(L"text");
   for (int r = 0; r < rows; r++)
   {
      t.addRow();
      // set() writes to the row added last, so addRow() must come first.
      t.set(0, static_cast<int32_t>(r + 1));
      if (r != 1)
         t.set(1, (L"eth" + std::to_wstring(r)).c_str());
   }
   return t;
}

// Reads a text field through a local buffer and returns a copy, since the buffer is gone after the
// return. The texts compared here are far shorter than its 64 characters. Fields that may be
// absent are tested with isFieldExist instead.
std::wstring Text(const OVCPMessage &msg, uint32_t id)
{
   wchar_t buffer[64];
   return msg.getFieldAsString(id, buffer, 64);
}
}

TEST(TableMessage, HeaderColumnsAndCells)
{
   Table t = MakeTable(3, false);
   OVCPMessage msg(1, 1);
   // A limit of -1 takes all rows. The result is the offset at which the next page would start,
   // here the row count.
   EXPECT_EQ(t.fillMessage(&msg, 0, -1), 3);

   EXPECT_EQ(Text(msg, VID_TABLE_TITLE), L"Interfaces");
   EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_SOURCE), 2);
   EXPECT_FALSE(msg.getFieldAsBoolean(VID_TABLE_EXTENDED_FORMAT));
   EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_NUM_COLUMNS), 2);
   EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_OFFSET), 0);
   EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_NUM_ROWS), 3);

   // A column's fields start ten ids after those of the column before it. Within the block, +0 is
   // the name, +1 the data type, +2 the display name, +3 the instance flag and +4 the unit name.
   EXPECT_EQ(Text(msg, VID_TABLE_COLUMN_INFO_BASE), L"IFINDEX");
   EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_COLUMN_INFO_BASE + 1), 0);
   EXPECT_EQ(Text(msg, VID_TABLE_COLUMN_INFO_BASE + 2), L"Index");
   EXPECT_TRUE(msg.getFieldAsBoolean(VID_TABLE_COLUMN_INFO_BASE + 3));
   EXPECT_EQ(Text(msg, VID_TABLE_COLUMN_INFO_BASE + 10), L"NAME");
   EXPECT_EQ(Text(msg, VID_TABLE_COLUMN_INFO_BASE + 14), L"text");
   EXPECT_FALSE(msg.getFieldAsBoolean(VID_TABLE_COLUMN_INFO_BASE + 13));

   // Two cells per row, row after row.
   EXPECT_EQ(Text(msg, VID_TABLE_DATA_BASE), L"1");
   EXPECT_EQ(Text(msg, VID_TABLE_DATA_BASE + 1), L"eth0");
   EXPECT_EQ(Text(msg, VID_TABLE_DATA_BASE + 2), L"2");
   EXPECT_FALSE(msg.isFieldExist(VID_TABLE_DATA_BASE + 3)) << "a missing cell keeps its place but has no field";
   // In the plain format a cell's id is the base plus row times column count plus column: row 2,
   // column 1 gives 2 * 2 + 1 = 5. The missing cell at +3 therefore does not shift those after it.
   EXPECT_EQ(Text(msg, VID_TABLE_DATA_BASE + 5), L"eth2");
}

// The paging loop of log queries: pages of at most the limit, each from row 0
// of the data base, until the returned offset reaches the row count.
TEST(TableMessage, PagesCoverEveryRowOnce)
{
   Table t = MakeTable(5, false);
   struct Page
   {
      int offset, limit, next, rows;
      const wchar_t *firstCell;
   };
   // With five rows and a limit of 2, offsets 0, 2 and 4 return 2, 4 and 5. An offset at or past
   // the end gives an empty page and returns 5, so a paging loop ends. A negative offset counts as
   // 0: -3 with limit 1 sends the first row and returns 1.
   const Page pages[] = {
      { 0, 2, 2, 2, L"1" }, { 2, 2, 4, 2, L"3" }, { 4, 2, 5, 1, L"5" }, { 5, 2, 5, 0, nullptr }, { 9, 2, 5, 0, nullptr }, { -3, 1, 1, 1, L"1" },
   };
   for (const Page &p : pages)
   {
      // A fresh message for each page, so that no field of an earlier page can satisfy a check.
      OVCPMessage msg(1, 1);
      EXPECT_EQ(t.fillMessage(&msg, p.offset, p.limit), p.next) << "offset " << p.offset;
      EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_NUM_ROWS), p.rows) << "offset " << p.offset;
      EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_NUM_COLUMNS), 2) << "every page carries the columns";
      if (p.firstCell != nullptr)
         EXPECT_EQ(Text(msg, VID_TABLE_DATA_BASE), p.firstCell) << "offset " << p.offset;
      else
         EXPECT_FALSE(msg.isFieldExist(VID_TABLE_DATA_BASE)) << "offset " << p.offset;
   }
}

TEST(TableMessage, ExtendedFormatCarriesRowAndCellAttributes)
{
   Table t = MakeTable(2, true);
   t.setObjectIdAt(1, 77);
   t.setBaseRowAt(1, 0);
   t.setCellStatusAt(1, 0, 3);
   t.setCellObjectIdAt(1, 0, 99);
   OVCPMessage msg(1, 1);
   // The page starts at row 1 and holds one row, so that row's fields begin at the data base
   // itself.
   t.fillMessage(&msg, 1, 1);

   EXPECT_TRUE(msg.getFieldAsBoolean(VID_TABLE_EXTENDED_FORMAT));
   // An extended row starts with its object id and base row. Then each cell takes three ids:
   // value, status and object id. The first cell is at +2 to +4 and the second starts at +5.
   EXPECT_EQ(msg.getFieldAsUInt32(VID_TABLE_DATA_BASE), 77u);
   EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_DATA_BASE + 1), 0);
   EXPECT_EQ(Text(msg, VID_TABLE_DATA_BASE + 2), L"2");
   EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_DATA_BASE + 3), 3);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_TABLE_DATA_BASE + 4), 99u);
   EXPECT_FALSE(msg.isFieldExist(VID_TABLE_DATA_BASE + 5)) << "the second cell of row 1 is missing";
   // The status is sent even though the cell's value is missing.
   EXPECT_EQ(msg.getFieldAsInt32(VID_TABLE_DATA_BASE + 6), -1) << "default cell status";
}

// What a peer rebuilds from a page: columns with every attribute, missing
// cells still missing, and in extended format the row and cell attributes.
TEST(TableMessage, ReadBackGivesTheSameTable)
{
   for (bool extended : { false, true })
   {
      Table t = MakeTable(3, extended);
      // The attributes are set in both passes, but a plain message does not carry them. The checks
      // at the end therefore expect the defaults 0 and -1 when extended is false.
      t.setObjectIdAt(2, 77);
      t.setCellStatusAt(2, 0, 3);
      t.getColumnDefinition(1)->setMultiplier(1000);
      OVCPMessage msg(1, 1);
      t.fillMessage(&msg, 0, -1);

      Table read(msg);
      EXPECT_STREQ(read.getTitle(), L"Interfaces");
      EXPECT_EQ(read.getSource(), 2);
      EXPECT_EQ(read.isExtendedFormat(), extended);
      // Asserted, not just expected, because the lines below use the column definitions through
      // pointers.
      ASSERT_EQ(read.getNumColumns(), 2);
      const TableColumnDefinition *index = read.getColumnDefinition(0);
      EXPECT_STREQ(index->getName(), L"IFINDEX");
      EXPECT_STREQ(index->getDisplayName(), L"Index");
      EXPECT_TRUE(index->isInstanceColumn());
      EXPECT_EQ(index->getDataType(), 0);
      EXPECT_STREQ(read.getColumnDefinition(1)->getUnitName(), L"text");
      EXPECT_EQ(read.getColumnDefinition(1)->getMultiplier(), 1000);
      ASSERT_EQ(read.getNumRows(), 3);
      EXPECT_STREQ(read.getAsString(0, 1), L"eth0");
      EXPECT_EQ(read.getAsString(1, 1), nullptr) << "a missing cell stays missing";
      EXPECT_STREQ(read.getAsString(2, 0), L"3");
      EXPECT_STREQ(read.getAsString(2, 1), L"eth2") << "cells after a missing one keep their column";
      EXPECT_EQ(read.getObjectId(2), extended ? 77u : 0u);
      EXPECT_EQ(read.getCellStatus(2, 0), extended ? 3 : -1);
   }
}
