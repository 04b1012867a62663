// A test table made again with an extra CHECK constraint while the guard lives, so that an
// insert fails, and made again without it afterwards.
#include "table-with-check.h"

#include "core-db-environment.h"

TableWithCheck::TableWithCheck(const wchar_t *table, const wchar_t *columns, const wchar_t *check) : m_table(table), m_columns(columns)
{
   recreate(m_columns + L", CHECK (" + check + L")");
}

TableWithCheck::~TableWithCheck()
{
   recreate(m_columns);
}

void TableWithCheck::recreate(const std::wstring &definition) const
{
   ExecuteSQL((L"DROP TABLE " + m_table).c_str());
   ExecuteSQL((L"CREATE TABLE " + m_table + L" (" + definition + L")").c_str());
}
