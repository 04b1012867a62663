// The one way a log function builds and runs its statements: the text the
// server writes and, beside it, the values a call names, bound to the
// text's "?" marks when the statement runs, so that no value is ever read
// as SQL, whatever quotes, backslashes or wildcards it holds.
#include "logs.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrv-query-limit.h>

namespace
{
// Prepared with the values bound; null when it cannot be prepared, that
// failure logged.
db_statement_t *PrepareBound(db_handle_t *hdb, const wchar_t *text, const std::vector<std::variant<int64_t, String>> &values,
                             const char *handler)
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_statement_t *statement = DBPrepareEx(hdb, text, false, errorText);
   if (statement == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, L"ai.tools", L"%hs: query failed (%ls)", handler, errorText);
      return nullptr;
   }
   for (size_t i = 0; i < values.size(); i++)
   {
      int position = static_cast<int>(i) + 1;
      if (const int64_t *number = std::get_if<int64_t>(&values[i]))
         DBBind(statement, position, DB_SQLTYPE_BIGINT, *number);
      else
         DBBind(statement, position, DB_SQLTYPE_VARCHAR, std::get<String>(values[i]).cstr(), DB_BIND_STATIC);
   }
   return statement;
}

// The database library logs the cause of a failed statement with its text.
void LogFailure(const char *handler)
{
   ovlog_write_tag(OVLOG_ERROR, L"ai.tools", L"%hs: query failed", handler);
}
} // namespace

LogStatement &LogStatement::append(const wchar_t *text)
{
   m_text.append(text);
   return *this;
}

LogStatement &LogStatement::append(const LogStatement &other)
{
   m_text.append(other.m_text);
   m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
   return *this;
}

LogStatement &LogStatement::bindText(const char *utf8)
{
   m_text.append(L'?');
   m_values.emplace_back(String(utf8));
   return *this;
}

// PostgreSQL gives a "?" the type of what it is compared with and refuses
// a number a 32-bit column cannot hold rather than compare it: a number
// past 32 bits is said to be a 64-bit one there.
LogStatement &LogStatement::bindInteger(int64_t value)
{
   bool postgres = (g_dbSyntax == DB_SYNTAX_PGSQL) || (g_dbSyntax == DB_SYNTAX_TSDB);
   m_text.append((postgres && ((value < INT32_MIN) || (value > INT32_MAX))) ? L"CAST(? AS BIGINT)" : L"?");
   m_values.emplace_back(value);
   return *this;
}

LogStatement &LogStatement::bindTime(int64_t seconds)
{
   if (g_dbSyntax != DB_SYNTAX_TSDB)
      return bindInteger(seconds);
   m_text.append(L"to_timestamp(");
   bindInteger(seconds);
   m_text.append(L')');
   return *this;
}

LogStatement &LogStatement::bindLikePattern(const char *text, bool prefixOnly)
{
   m_text.append(L'?');
   m_values.emplace_back(LikePattern(text, prefixOnly));
   return *this;
}

void LogStatement::limitRows(int limit)
{
   ApplyQueryRowLimit(m_text, limit);
}

std::vector<std::wstring> LogStatement::values() const
{
   std::vector<std::wstring> texts;
   for (const std::variant<int64_t, String> &value : m_values)
      texts.push_back(std::holds_alternative<int64_t>(value) ? std::to_wstring(std::get<int64_t>(value)) : std::get<String>(value).cstr());
   return texts;
}

db_result_t *LogStatement::select(db_handle_t *hdb, const char *handler) const
{
   db_statement_t *statement = PrepareBound(hdb, m_text.cstr(), m_values, handler);
   if (statement == nullptr)
      return nullptr;
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      LogFailure(handler);
   return result;
}

bool LogStatement::readRows(db_handle_t *hdb, const char *handler, const std::function<void(db_unbuffered_result_t *)> &read) const
{
   db_statement_t *statement = PrepareBound(hdb, m_text.cstr(), m_values, handler);
   if (statement == nullptr)
      return false;
   db_unbuffered_result_t *result = DBSelectPreparedUnbuffered(statement);
   bool ran = (result != nullptr);
   if (ran)
   {
      read(result);
      DBFreeResult(result);
   }
   else
      LogFailure(handler);
   DBFreeStatement(statement);
   return ran;
}
