// Tables: typed column definitions, rows of cells with status and object id, and the edits and
// reads of columns, rows and cells.
#include "ovtable.h"

#include <algorithm>

TableColumnDefinition::TableColumnDefinition(const wchar_t *name, int32_t dataType, const wchar_t *displayName, bool instanceColumn)
    : m_name(name), m_dataType(dataType), m_multiplier(0), m_instanceColumn(instanceColumn)
{
   setDisplayName(displayName);
}

void TableColumnDefinition::setDisplayName(const wchar_t *displayName)
{
   m_displayName = (displayName != nullptr && *displayName != 0) ? displayName : m_name.cstr();
}

Table::Cell::Cell(const Cell &src) : m_value(nullptr), m_status(src.m_status), m_objectId(src.m_objectId)
{
   setValue(src.m_value);
}

Table::Cell::Cell(Cell &&src) noexcept : m_value(src.m_value), m_status(src.m_status), m_objectId(src.m_objectId)
{
   src.m_value = nullptr;
}

Table::Cell &Table::Cell::operator=(const Cell &src)
{
   if (&src != this)
   {
      setValue(src.m_value);
      m_status = src.m_status;
      m_objectId = src.m_objectId;
   }
   return *this;
}

Table::Cell &Table::Cell::operator=(Cell &&src) noexcept
{
   if (&src != this)
   {
      MemFree(m_value);
      m_value = src.m_value;
      m_status = src.m_status;
      m_objectId = src.m_objectId;
      src.m_value = nullptr;
   }
   return *this;
}

void Table::Cell::setValue(const wchar_t *value)
{
   setPreallocatedValue((value != nullptr) ? MemCopyStringW(value) : nullptr);
}

void Table::Cell::setPreallocatedValue(wchar_t *value)
{
   MemFree(m_value);
   m_value = value;
}

Table::Table() : m_source(0), m_extendedFormat(false)
{
}

Table::Cell *Table::cell(int row, int column)
{
   return (validRow(row) && validColumn(column)) ? &m_rows[row].cells[column] : nullptr;
}

int Table::addColumn(const wchar_t *name, int32_t dataType, const wchar_t *displayName, bool instanceColumn)
{
   return addColumn(TableColumnDefinition(name, dataType, displayName, instanceColumn));
}

int Table::addColumn(const TableColumnDefinition &definition)
{
   m_columns.push_back(definition);
   for (Row &r : m_rows)
      r.cells.emplace_back();
   return static_cast<int>(m_columns.size()) - 1;
}

void Table::insertColumn(int index, const wchar_t *name, int32_t dataType, const wchar_t *displayName, bool instanceColumn)
{
   if (index < 0 || static_cast<size_t>(index) > m_columns.size())
      return;
   m_columns.insert(m_columns.begin() + index, TableColumnDefinition(name, dataType, displayName, instanceColumn));
   for (Row &r : m_rows)
      r.cells.emplace(r.cells.begin() + index);
}

void Table::swapColumns(int column1, int column2)
{
   if (!validColumn(column1) || !validColumn(column2) || column1 == column2)
      return;
   std::swap(m_columns[column1], m_columns[column2]);
   for (Row &r : m_rows)
      std::swap(r.cells[column1], r.cells[column2]);
}

void Table::deleteColumn(int column)
{
   if (!validColumn(column))
      return;
   m_columns.erase(m_columns.begin() + column);
   for (Row &r : m_rows)
      r.cells.erase(r.cells.begin() + column);
}

int Table::getColumnIndex(const wchar_t *name) const
{
   if (name == nullptr)
      return -1;
   for (size_t i = 0; i < m_columns.size(); i++)
      if (wcscasecmp(m_columns[i].getName(), name) == 0)
         return static_cast<int>(i);
   return -1;
}

int Table::addRow()
{
   m_rows.emplace_back();
   m_rows.back().cells.resize(m_columns.size());
   return lastRow();
}

void Table::deleteRow(int row)
{
   if (validRow(row))
      m_rows.erase(m_rows.begin() + row);
}

int Table::copyRow(const Table &source, int row)
{
   if (!source.validRow(row))
      return -1;
   Row copy = source.m_rows[row];
   copy.cells.resize(m_columns.size());
   m_rows.push_back(std::move(copy));
   return lastRow();
}

void Table::setAt(int row, int column, const wchar_t *value)
{
   if (Cell *c = cell(row, column))
      c->setValue(value);
}

void Table::setAt(int row, int column, int32_t value) { setAt(row, column, String::toString(value)); }
void Table::setAt(int row, int column, uint32_t value) { setAt(row, column, String::toString(value)); }
void Table::setAt(int row, int column, int64_t value) { setAt(row, column, String::toString(value)); }
void Table::setAt(int row, int column, uint64_t value) { setAt(row, column, String::toString(value)); }

void Table::setAt(int row, int column, double value)
{
   setAt(row, column, String::format(L"%f", value));
}

void Table::setPreallocatedAt(int row, int column, wchar_t *value)
{
   if (Cell *c = cell(row, column))
      c->setPreallocatedValue(value);
   else
      MemFree(value);
}

int32_t Table::getAsInt(int row, int column) const
{
   const wchar_t *text = getAsString(row, column);
   return (text != nullptr) ? static_cast<int32_t>(wcstol(text, nullptr, 10)) : 0;
}

uint32_t Table::getAsUInt(int row, int column) const
{
   const wchar_t *text = getAsString(row, column);
   return (text != nullptr) ? static_cast<uint32_t>(wcstoul(text, nullptr, 10)) : 0;
}

int64_t Table::getAsInt64(int row, int column) const
{
   const wchar_t *text = getAsString(row, column);
   return (text != nullptr) ? wcstoll(text, nullptr, 10) : 0;
}

uint64_t Table::getAsUInt64(int row, int column) const
{
   const wchar_t *text = getAsString(row, column);
   return (text != nullptr) ? wcstoull(text, nullptr, 10) : 0;
}

double Table::getAsDouble(int row, int column) const
{
   const wchar_t *text = getAsString(row, column);
   return (text != nullptr) ? wcstod(text, nullptr) : 0;
}

int32_t Table::getCellStatus(int row, int column) const
{
   const Cell *c = cell(row, column);
   return (c != nullptr) ? c->status() : -1;
}

void Table::setCellStatusAt(int row, int column, int32_t status)
{
   if (Cell *c = cell(row, column))
      c->setStatus(status);
}

uint32_t Table::getCellObjectId(int row, int column) const
{
   const Cell *c = cell(row, column);
   return (c != nullptr) ? c->objectId() : 0;
}

void Table::setCellObjectIdAt(int row, int column, uint32_t id)
{
   if (Cell *c = cell(row, column))
      c->setObjectId(id);
}

void Table::setObjectIdAt(int row, uint32_t id)
{
   if (validRow(row))
      m_rows[row].objectId = id;
}

void Table::setBaseRowAt(int row, int32_t baseRow)
{
   if (validRow(row))
      m_rows[row].baseRow = baseRow;
}
