// A table made again, empty, with an extra CHECK constraint while the guard
// lives, and made again as before (empty) when it goes: how the tests make
// one insert of a replace fail on either engine.
#pragma once

#include <string>

class TableWithCheck
{
 public:
   // columns: the column and key definitions the table is created with.
   TableWithCheck(const wchar_t *table, const wchar_t *columns, const wchar_t *check);
   ~TableWithCheck();
   TableWithCheck(const TableWithCheck &) = delete;
   TableWithCheck &operator=(const TableWithCheck &) = delete;

 private:
   void recreate(const std::wstring &definition) const;

   std::wstring m_table;
   std::wstring m_columns;
};
