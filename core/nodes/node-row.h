// Positional binding and reading of a row whose columns follow one fixed
// list: each call takes the next column, so the order of the calls is the
// order of the list.
#pragma once

#include <ovdb.h>

#include <algorithm>
#include <ctime>

class NodeRowBinder
{
 public:
   explicit NodeRowBinder(db_statement_t *statement) : m_statement(statement) {}

   void text(const String &value) { DBBind(m_statement, m_position++, DB_SQLTYPE_VARCHAR, value.cstr(), DB_BIND_TRANSIENT); }
   // NULL for an empty text.
   void textOrNull(const String &value)
   {
      DBBind(m_statement, m_position++, DB_SQLTYPE_VARCHAR, value.isEmpty() ? nullptr : value.cstr(), DB_BIND_TRANSIENT);
   }
   void decimal(int16_t value) { text(String(std::to_wstring(value).c_str())); }
   void integer(int32_t value) { DBBind(m_statement, m_position++, DB_SQLTYPE_INTEGER, value); }
   void integer(uint32_t value) { DBBind(m_statement, m_position++, DB_SQLTYPE_INTEGER, value); }
   void integer(uint16_t value) { integer(static_cast<uint32_t>(value)); }
   void integer(int64_t value) { DBBind(m_statement, m_position++, DB_SQLTYPE_BIGINT, value); }
   void integer(uint64_t value) { DBBind(m_statement, m_position++, DB_SQLTYPE_BIGINT, value); }
   // Seconds in full, past 2038 too.
   void time(time_t value) { integer(static_cast<int64_t>(value)); }
   void guid(const uuid &value) { DBBind(m_statement, m_position++, DB_SQLTYPE_VARCHAR, value); }
   void address(const InetAddress &value) { DBBind(m_statement, m_position++, DB_SQLTYPE_VARCHAR, value); }
   // NULL for no bytes.
   void bytes(const void *data, size_t length)
   {
      if (length > 0)
         DBBind(m_statement, m_position++, DB_SQLTYPE_TEXT, data, length, DB_BIND_TRANSIENT);
      else
         DBBind(m_statement, m_position++, DB_SQLTYPE_TEXT, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
   }

 private:
   db_statement_t *m_statement;
   int m_position = 1;
};

class NodeRowReader
{
 public:
   NodeRowReader(db_result_t *result, int firstColumn) : m_result(result), m_column(firstColumn) {}

   void skip(int columns = 1) { m_column += columns; }
   String text() { return DBGetFieldAsString(m_result, 0, m_column++); }
   int32_t int32() { return DBGetFieldInt32(m_result, 0, m_column++); }
   uint32_t uint32() { return DBGetFieldUInt32(m_result, 0, m_column++); }
   int64_t int64() { return DBGetFieldInt64(m_result, 0, m_column++); }
   uint64_t uint64() { return DBGetFieldUInt64(m_result, 0, m_column++); }
   time_t time() { return static_cast<time_t>(int64()); }
   uuid guid() { return DBGetFieldGUID(m_result, 0, m_column++); }
   InetAddress address() { return DBGetFieldInetAddr(m_result, 0, m_column++); }
   // The full stored length (0 for NULL); at most size bytes are copied.
   size_t bytes(void *buffer, size_t size)
   {
      ssize_t length = DBGetFieldBinary(m_result, 0, m_column++, buffer, size);
      return (length > 0) ? static_cast<size_t>(length) : 0;
   }

 private:
   db_result_t *m_result;
   int m_column;
};
