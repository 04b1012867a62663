// Table: a grid of text cells under named, typed columns, the form in which
// table-valued data (agent tables, SNMP tables, internal lists, summary
// tables) travels through the system. Columns marked as instance columns
// together identify a row: their texts joined with "~~~" form the row's
// instance string.
//
// Every row has one cell per column. A cell may be missing (no text). In
// extended format a cell also carries a status and an object ID, and a row
// an object ID and a base row; plain tables keep those at their defaults.
// Data type codes are those of data collection (0 int32, 1 uint32, 2 int64,
// 3 uint64, 4 string, 5 float, ...); the table stores them but keeps every
// value as text.
//
// Not thread-safe: a table shared between threads is read-only.
#pragma once

#include "ovstring.h"
#include <cstdio>
#include <vector>

struct json_t;
class OVCPMessage;

class TableColumnDefinition
{
   String m_name;
   String m_displayName;
   String m_unitName;
   int32_t m_dataType;
   int32_t m_multiplier;
   int32_t m_multipliersSelection = 0; // the source item's, for clients to show values by
   bool m_instanceColumn;

public:
   // A null or empty display name shows the column's name.
   TableColumnDefinition(const wchar_t *name, int32_t dataType, const wchar_t *displayName, bool instanceColumn);

   const wchar_t *getName() const { return m_name; }
   const wchar_t *getDisplayName() const { return m_displayName; }
   int32_t getDataType() const { return m_dataType; }
   bool isInstanceColumn() const { return m_instanceColumn; }
   const wchar_t *getUnitName() const { return m_unitName; }
   int32_t getMultiplier() const { return m_multiplier; }
   int32_t getMultipliersSelection() const { return m_multipliersSelection; }

   void setDisplayName(const wchar_t *displayName);
   void setDataType(int32_t dataType) { m_dataType = dataType; }
   void setInstanceColumn(bool instanceColumn) { m_instanceColumn = instanceColumn; }
   void setUnitName(const wchar_t *unitName) { m_unitName = unitName; }
   void setMultiplier(int32_t multiplier) { m_multiplier = multiplier; }
   void setMultipliersSelection(int32_t selection) { m_multipliersSelection = selection; }
};

class Table
{
public:
   static constexpr int32_t STRING_DATA_TYPE = 4;
   static constexpr const wchar_t *INSTANCE_SEPARATOR = L"~~~";

private:
   class Cell
   {
      wchar_t *m_value; // heap text, null when the cell is missing
      int32_t m_status;
      uint32_t m_objectId;

   public:
      Cell() : m_value(nullptr), m_status(-1), m_objectId(0) {}
      Cell(const Cell &src);
      Cell(Cell &&src) noexcept;
      Cell &operator=(const Cell &src);
      Cell &operator=(Cell &&src) noexcept;
      ~Cell() { MemFree(m_value); }

      const wchar_t *value() const { return m_value; }
      void setValue(const wchar_t *value);
      void setPreallocatedValue(wchar_t *value);
      int32_t status() const { return m_status; }
      void setStatus(int32_t status) { m_status = status; }
      uint32_t objectId() const { return m_objectId; }
      void setObjectId(uint32_t id) { m_objectId = id; }
   };

   struct Row
   {
      std::vector<Cell> cells;
      uint32_t objectId = 0;
      int32_t baseRow = -1;
   };

   std::vector<TableColumnDefinition> m_columns;
   std::vector<Row> m_rows;
   String m_title;
   int32_t m_source;
   bool m_extendedFormat;

   bool validRow(int row) const { return row >= 0 && static_cast<size_t>(row) < m_rows.size(); }
   bool validColumn(int column) const { return column >= 0 && static_cast<size_t>(column) < m_columns.size(); }
   Cell *cell(int row, int column);
   const Cell *cell(int row, int column) const { return (validRow(row) && validColumn(column)) ? &m_rows[row].cells[column] : nullptr; }
   int lastRow() const { return static_cast<int>(m_rows.size()) - 1; }
   String instanceString(int row) const;
   template <typename Writer> void writeLines(bool withHeader, wchar_t delimiter, Writer write) const;

public:
   Table();
   // The page a peer wrote with fillMessage (layout below), its rows from
   // the first on; fields missing from the message read as defaults.
   explicit Table(const OVCPMessage &msg);

   const wchar_t *getTitle() const { return m_title; }
   void setTitle(const wchar_t *title) { m_title = title; }
   // Origin code of the data (data collection source).
   int32_t getSource() const { return m_source; }
   void setSource(int32_t source) { m_source = source; }
   bool isExtendedFormat() const { return m_extendedFormat; }
   void setExtendedFormat(bool extended) { m_extendedFormat = extended; }

   // Columns. Adding or inserting a column gives every existing row a
   // missing cell in it. Indexes out of range are ignored by modifiers.
   int addColumn(const wchar_t *name, int32_t dataType = STRING_DATA_TYPE, const wchar_t *displayName = nullptr,
                 bool instanceColumn = false);
   int addColumn(const TableColumnDefinition &definition);
   void insertColumn(int index, const wchar_t *name, int32_t dataType = STRING_DATA_TYPE, const wchar_t *displayName = nullptr,
                     bool instanceColumn = false);
   void swapColumns(int column1, int column2);
   void deleteColumn(int column);
   // Column names compare without regard to case; -1 when absent.
   int getColumnIndex(const wchar_t *name) const;
   int getNumColumns() const { return static_cast<int>(m_columns.size()); }
   // Null when the index is out of range.
   const wchar_t *getColumnName(int column) const { return validColumn(column) ? m_columns[column].getName() : nullptr; }
   int32_t getColumnDataType(int column) const { return validColumn(column) ? m_columns[column].getDataType() : STRING_DATA_TYPE; }
   TableColumnDefinition *getColumnDefinition(int column) { return validColumn(column) ? &m_columns[column] : nullptr; }
   const TableColumnDefinition *getColumnDefinition(int column) const { return validColumn(column) ? &m_columns[column] : nullptr; }

   // Rows. A new row has a missing cell in every column.
   int addRow();
   void deleteRow(int row);
   int getNumRows() const { return static_cast<int>(m_rows.size()); }
   // Appends a copy of a row of another table (cells by column position:
   // the tables are expected to share their column layout); returns the new
   // row's index, or -1 when the source row does not exist.
   int copyRow(const Table &source, int row);

   // Cells. Writers ignore positions out of range; a null text makes the cell
   // missing. Numbers are written in decimal, reals with six decimals.
   void setAt(int row, int column, const wchar_t *value);
   void setAt(int row, int column, const String &value) { setAt(row, column, value.cstr()); }
   void setAt(int row, int column, int32_t value);
   void setAt(int row, int column, uint32_t value);
   void setAt(int row, int column, int64_t value);
   void setAt(int row, int column, uint64_t value);
   void setAt(int row, int column, double value);
   // Takes over a heap text.
   void setPreallocatedAt(int row, int column, wchar_t *value);
   // The same on the last row.
   template <typename T> void set(int column, T value) { setAt(lastRow(), column, value); }
   void setPreallocated(int column, wchar_t *value) { setPreallocatedAt(lastRow(), column, value); }

   // The cell's text, or the default when the cell is missing or out of range.
   // Inline: packing reads every cell of tables of thousands of cells.
   const wchar_t *getAsString(int row, int column, const wchar_t *defaultValue = nullptr) const
   {
      const Cell *c = cell(row, column);
      return (c != nullptr && c->value() != nullptr) ? c->value() : defaultValue;
   }
   // Leading decimal number of the text; 0 when missing or not a number.
   int32_t getAsInt(int row, int column) const;
   uint32_t getAsUInt(int row, int column) const;
   int64_t getAsInt64(int row, int column) const;
   uint64_t getAsUInt64(int row, int column) const;
   double getAsDouble(int row, int column) const;

   // Extended-format attributes; -1 status and 0 identifiers by default.
   int32_t getCellStatus(int row, int column) const;
   void setCellStatusAt(int row, int column, int32_t status);
   uint32_t getCellObjectId(int row, int column) const;
   void setCellObjectIdAt(int row, int column, uint32_t id);
   uint32_t getObjectId(int row) const { return validRow(row) ? m_rows[row].objectId : 0; }
   void setObjectIdAt(int row, uint32_t id);
   int32_t getBaseRow(int row) const { return validRow(row) ? m_rows[row].baseRow : -1; }
   void setBaseRowAt(int row, int32_t baseRow);

   // The row's instance columns' texts (missing cells as empty texts) joined
   // with INSTANCE_SEPARATOR, cut to fit the buffer; empty for a table
   // without instance columns or a row out of range. Returns the buffer.
   wchar_t *buildInstanceString(int row, wchar_t *buffer, size_t size) const;
   // Index of the first row whose instance string is the given text, or -1.
   int findRowByInstance(const wchar_t *instance) const;

   // Writes the table as delimited text, one line per row (missing cells as
   // empty texts), optionally after a line of column names: to the debug log
   // under the tag at the level, each line after the prefix; or to a file.
   void dump(const wchar_t *tag, int level, const wchar_t *prefix, bool withHeader, wchar_t delimiter) const;
   void dump(FILE *out, bool withHeader, wchar_t delimiter) const;

   // JSON form (new reference for the caller):
   //   {"title", "source", "extendedFormat",
   //    "columns": [{"name", "displayName", "dataType", "isInstance"}],
   //    "rows": [[cell text or null, ...], ...]}
   // and in extended format also "rowAttributes", one per row:
   //   {"objectId", "baseRow", "cellStatus": [...], "cellObjectId": [...]}.
   json_t *toJson() const;

   // Message form of the rows from offset on, at most rowLimit of them (-1:
   // all); returns the offset of the first row left out, so a large table
   // goes out in pages. Every page carries the whole header:
   //   VID_TABLE_TITLE, VID_TABLE_SOURCE (int32), VID_TABLE_EXTENDED_FORMAT
   //   (int16), VID_TABLE_NUM_COLUMNS (int32), VID_TABLE_OFFSET (int32, the
   //   first row's index), VID_TABLE_NUM_ROWS (int32, rows in this page);
   //   column c from VID_TABLE_COLUMN_INFO_BASE + 10c: +0 name, +1 data type
   //   (int32), +2 display name, +3 instance flag (int16), +4 unit name,
   //   +5 multiplier (int32), +6 multipliers selection (int32);
   //   the page's rows one after another from VID_TABLE_DATA_BASE: in
   //   extended format the row's object ID (int32) and base row (int32)
   //   first, then per cell its text, followed in extended format by its
   //   status (int32) and object ID (int32). A missing cell leaves its text
   //   field out but keeps its place.
   int fillMessage(OVCPMessage *msg, int offset, int rowLimit) const;

   // Compact text form for storage: the table as XML, compressed and
   // base64-encoded. Heap text for the caller (MemFree); null only when
   // compression fails.
   char *toPackedXML() const;
   // A new table for the caller, or null when the text is not a packed table.
   static Table *createFromPackedXML(const char *packedXml);

   // A new table for the caller from CSV text in UTF-8: the first line names
   // the (string) columns, every further non-empty line is a row. Fields may
   // be quoted with '"' (a doubled quote inside stands for one) and may then
   // hold separators and line ends. Null for an unterminated quote, text
   // after a closing quote, or a row with more fields than the header.
   static Table *createFromCSV(const char *text, char separator = ',');
};
