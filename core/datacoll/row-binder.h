// Binds the values of one row of an item's insert-or-update statement in
// column order, each text copied as it is bound.
#pragma once

#include <ovdb.h>

class RowBinder
{
 public:
   explicit RowBinder(db_statement_t *statement) : m_statement(statement) {}

   void integer(int32_t value) { DBBind(m_statement, m_position++, DB_SQLTYPE_INTEGER, value); }
   void unsignedInteger(uint32_t value) { DBBind(m_statement, m_position++, DB_SQLTYPE_INTEGER, value); }
   void time(int64_t value) { DBBind(m_statement, m_position++, DB_SQLTYPE_BIGINT, value); }
   void text(const wchar_t *value, int maxLength) { DBBind(m_statement, m_position++, DB_SQLTYPE_VARCHAR, value, DB_BIND_TRANSIENT, maxLength); }
   void largeText(const wchar_t *value) { DBBind(m_statement, m_position++, DB_SQLTYPE_TEXT, value, DB_BIND_TRANSIENT); }
   // Null binds SQL NULL.
   void utf8Text(const char *value)
   {
      DBBind(m_statement, m_position++, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(value), DB_BIND_TRANSIENT);
   }
   void guid(const uuid &value) { DBBind(m_statement, m_position++, DB_SQLTYPE_VARCHAR, value); }
   // A code of one digit as a one-character text; out of range is "0".
   void digit(int value)
   {
      static const wchar_t *const digits[] = {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};
      text(((value >= 0) && (value <= 9)) ? digits[value] : L"0", 1);
   }

 private:
   db_statement_t *m_statement;
   int m_position = 1;
};
