// Message form of Table; the layout is documented in ovtable.h.
#include "ovcp-fields.h"
#include "ovcp.h"
#include "ovtable.h"

#include <algorithm>

namespace
{
// Distance between the first fields of two columns. Seven ids are used and three left free, so
// column 2 starts at base + 20.
constexpr uint32_t COLUMN_INFO_STRIDE = 10;

// The offsets and their order must match those in ReadColumn.
void FillColumn(OVCPMessage *msg, uint32_t base, const TableColumnDefinition &column)
{
   msg->setField(base, column.getName());
   msg->setField(base + 1, column.getDataType());
   msg->setField(base + 2, column.getDisplayName());
   msg->setField(base + 3, column.isInstanceColumn());
   msg->setField(base + 4, column.getUnitName());
   msg->setField(base + 5, column.getMultiplier());
   msg->setField(base + 6, column.getMultipliersSelection());
}

// Empty when the field is absent.
String FieldText(const OVCPMessage &msg, uint32_t fieldId)
{
   // The message returns a block that the caller has to free; the String takes its own copy, so it
   // can be released before returning.
   wchar_t *text = msg.getFieldAsString(fieldId);
   String result(text);
   MemFree(text);
   return result;
}

TableColumnDefinition ReadColumn(const OVCPMessage &msg, uint32_t base)
{
   TableColumnDefinition column(FieldText(msg, base), msg.getFieldAsInt32(base + 1), FieldText(msg, base + 2),
                                msg.getFieldAsBoolean(base + 3));
   column.setUnitName(FieldText(msg, base + 4));
   column.setMultiplier(msg.getFieldAsInt32(base + 5));
   column.setMultipliersSelection(msg.getFieldAsInt32(base + 6));
   return column;
}
}

// Rebuilds a table from the fields written by fillMessage(). The format flag must be known before
// the rows are read, as it decides how many ids each row and cell takes.
Table::Table(const OVCPMessage &msg)
   : m_title(FieldText(msg, VID_TABLE_TITLE)), m_source(msg.getFieldAsInt32(VID_TABLE_SOURCE)),
     m_extendedFormat(msg.getFieldAsBoolean(VID_TABLE_EXTENDED_FORMAT))
{
   int numColumns = ReadListCount(msg, VID_TABLE_NUM_COLUMNS);
   uint32_t columnBase = VID_TABLE_COLUMN_INFO_BASE;
   for (int c = 0; c < numColumns; c++, columnBase += COLUMN_INFO_STRIDE)
      m_columns.push_back(ReadColumn(msg, columnBase));

   // Every row holds a field for each column: no more rows than the
   // message could carry.
   int numRows = ReadListCount(msg, VID_TABLE_NUM_ROWS);
   if (!m_columns.empty())
      numRows = std::min(numRows, static_cast<int>(msg.getFieldCount() / m_columns.size()));
   uint32_t fieldId = VID_TABLE_DATA_BASE;
   for (int r = 0; r < numRows; r++)
   {
      Row &row = m_rows.emplace_back();
      row.cells.resize(m_columns.size());
      // An extended row takes two ids of its own and three per cell, so with two columns the next
      // row starts 8 ids further on; a plain one takes 2.
      if (m_extendedFormat)
      {
         row.objectId = msg.getFieldAsUInt32(fieldId++);
         row.baseRow = msg.getFieldAsInt32(fieldId++);
      }
      for (Cell &cell : row.cells)
      {
         // The cell takes over the returned block, so unlike in FieldText it is neither copied nor
         // freed here.
         cell.setPreallocatedValue(msg.getFieldAsString(fieldId++));
         if (m_extendedFormat)
         {
            cell.setStatus(msg.getFieldAsInt32(fieldId++));
            cell.setObjectId(msg.getFieldAsUInt32(fieldId++));
         }
      }
   }
}

// Writes the column definitions and a range of rows, and returns the index after the last row
// written, which serves as the offset for the next call. A negative rowLimit means all rows from
// the offset on.
int Table::fillMessage(OVCPMessage *msg, int offset, int rowLimit) const
{
   msg->setField(VID_TABLE_TITLE, m_title);
   msg->setField(VID_TABLE_SOURCE, m_source);
   msg->setField(VID_TABLE_EXTENDED_FORMAT, m_extendedFormat);
   msg->setField(VID_TABLE_NUM_COLUMNS, static_cast<int32_t>(m_columns.size()));
   uint32_t columnBase = VID_TABLE_COLUMN_INFO_BASE;
   for (const TableColumnDefinition &column : m_columns)
   {
      FillColumn(msg, columnBase, column);
      columnBase += COLUMN_INFO_STRIDE;
   }

   // An offset outside the table is moved to its nearest end; one past the last row yields no
   // rows.
   int first = std::clamp(offset, 0, getNumRows());
   // With 10 rows, offset 8 and limit 5, two rows remain and end is 10. Limiting before adding
   // keeps a very large rowLimit from overflowing the sum.
   int end = (rowLimit < 0) ? getNumRows() : first + std::min(rowLimit, getNumRows() - first);
   msg->setField(VID_TABLE_OFFSET, static_cast<int32_t>(first));
   msg->setField(VID_TABLE_NUM_ROWS, static_cast<int32_t>(end - first));
   // Ids start at the base for any offset, so the reader numbers the rows of each message from 0.
   uint32_t fieldId = VID_TABLE_DATA_BASE;
   for (int r = first; r < end; r++)
   {
      const Row &row = m_rows[r];
      if (m_extendedFormat)
      {
         msg->setField(fieldId++, row.objectId);
         msg->setField(fieldId++, row.baseRow);
      }
      for (const Cell &cell : row.cells)
      {
         // A null value gets no field, but its id is still used up, so the cells after it keep
         // their places.
         if (cell.value() != nullptr)
            msg->setField(fieldId, cell.value());
         fieldId++;
         if (m_extendedFormat)
         {
            msg->setField(fieldId++, cell.status());
            msg->setField(fieldId++, cell.objectId());
         }
      }
   }
   return end;
}
