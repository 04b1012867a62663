// Binds the values of one row of an item's insert-or-update statement in
// column order, each text copied as it is bound; or, given a digest
// instead, mixes into it the values the row would be bound from. That
// digest skips the conversions and copies of binding: it sees each text
// whole, before any cut to its column's length, so two rows it tells
// apart may bind alike, but two rows that bind differently always differ
// in it. A binder is used by one thread.
#pragma once

#include <ovdb.h>

#include <cstring>
#include <cwchar>

class RowBinder
{
 public:
   explicit RowBinder(db_statement_t *statement) : m_statement(statement) {}
   explicit RowBinder(uint64_t *digest) : m_digest(digest) {}

   void integer(int32_t value)
   {
      if (m_digest != nullptr)
         mixWord(static_cast<uint64_t>(static_cast<int64_t>(value)));
      else
         DBBind(m_statement, m_position++, DB_SQLTYPE_INTEGER, value);
   }
   void unsignedInteger(uint32_t value)
   {
      if (m_digest != nullptr)
         mixWord(value);
      else
         DBBind(m_statement, m_position++, DB_SQLTYPE_INTEGER, value);
   }
   void time(int64_t value)
   {
      if (m_digest != nullptr)
         mixWord(static_cast<uint64_t>(value));
      else
         DBBind(m_statement, m_position++, DB_SQLTYPE_BIGINT, value);
   }
   void text(const wchar_t *value, int maxLength)
   {
      if (m_digest != nullptr)
         mixText(value);
      else
         DBBind(m_statement, m_position++, DB_SQLTYPE_VARCHAR, value, DB_BIND_TRANSIENT, maxLength);
   }
   void largeText(const wchar_t *value)
   {
      if (m_digest != nullptr)
         mixText(value);
      else
         DBBind(m_statement, m_position++, DB_SQLTYPE_TEXT, value, DB_BIND_TRANSIENT);
   }
   // The strings' own lengths spare the digest a count of their characters.
   void text(const SharedString &value, int maxLength) { knownText(value.cstr(), value.length(), DB_SQLTYPE_VARCHAR, maxLength); }
   void text(const String &value, int maxLength) { knownText(value.cstr(), value.length(), DB_SQLTYPE_VARCHAR, maxLength); }
   void largeText(const SharedString &value) { knownText(value.cstr(), value.length(), DB_SQLTYPE_TEXT, -1); }
   // Null binds SQL NULL.
   void utf8Text(const char *value)
   {
      if (m_digest != nullptr)
         mixBytes(value, (value != nullptr) ? strlen(value) : 0);
      else
         DBBind(m_statement, m_position++, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(value), DB_BIND_TRANSIENT);
   }
   void guid(const uuid &value)
   {
      if (m_digest != nullptr)
         mixBytes(value.getValue(), sizeof(uuid_t));
      else
         DBBind(m_statement, m_position++, DB_SQLTYPE_VARCHAR, value);
   }
   // A code of one digit as a one-character text; out of range is "0".
   void digit(int value)
   {
      static const wchar_t *const digits[] = {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};
      text(((value >= 0) && (value <= 9)) ? digits[value] : L"0", 1);
   }

 private:
   // Null mixes a length no text has, so that it differs from an empty one.
   static constexpr uint64_t NULL_LENGTH = ~static_cast<uint64_t>(0);

   // maxLength -1: the whole text.
   void knownText(const wchar_t *value, size_t length, int sqlType, int maxLength)
   {
      if (m_digest != nullptr)
         mixBytes(value, length * sizeof(wchar_t));
      else if (maxLength < 0)
         DBBind(m_statement, m_position++, sqlType, value, DB_BIND_TRANSIENT);
      else
         DBBind(m_statement, m_position++, sqlType, value, DB_BIND_TRANSIENT, maxLength);
   }
   void mixWord(uint64_t word) { *m_digest = DBDigestMixed(*m_digest, word); }
   void mixText(const wchar_t *value) { mixBytes(value, (value != nullptr) ? wcslen(value) * sizeof(wchar_t) : 0); }
   void mixBytes(const void *data, size_t length)
   {
      if (data == nullptr)
         mixWord(NULL_LENGTH);
      else
         *m_digest = DBDigestMixedBytes(*m_digest, data, length);
   }

   db_statement_t *m_statement = nullptr;
   uint64_t *m_digest = nullptr;
   int m_position = 1;
};
