// Stored texts move from backslash escapes to bracketed text macros. Table
// and column names come from the steps' own code; every text goes in bound.
#include "macro-conversion.h"
#include "../dbmgr.h"
#include <ovdbmgr.h>
#include <cwchar>
#include <functional>

std::optional<String> ConvertMacroText(const wchar_t *text)
{
   if ((text == nullptr) || ((wcschr(text, L'\\') == nullptr) && (wcsstr(text, L"%(") == nullptr)))
      return std::nullopt;
   StringBuffer converted;
   for (const wchar_t *p = text; *p != 0;)
   {
      if ((p[0] == L'%') && (p[1] == L'('))
      {
         const wchar_t *close = wcschr(p + 2, L')');
         if (close == nullptr)
         {
            converted.append(p, 1);
            p++;
            continue;
         }
         converted.append(L"%(in:");
         converted.append(p + 2, close - p - 1);
         p = close + 1;
      }
      else if ((p[0] == L'\\') && (p[1] != 0))
      {
         if (p[1] == L'n')
            converted.append(L"%(nl)");
         else if (p[1] == L't')
            converted.append(L"%(tab)");
         else
            converted.append(p + 1, 1);
         p += 2;
      }
      else
      {
         converted.append(p, 1);
         p++;
      }
   }
   if (converted.equals(text))
      return std::nullopt;
   return String(converted);
}

namespace
{
// Rows whose column holds a backslash or "%(". Each test carries its own
// escape character, so that no dialect reads the backslash as LIKE's escape.
String MacroSearch(const wchar_t *column)
{
   return String::format(L"(%ls LIKE '%%\\%%' ESCAPE '|' OR %ls LIKE '%%|%%(%%' ESCAPE '|')", column, column);
}

// Binds the key of a row (position 2) from column 0 of the select.
using KeyBinder = std::function<void(db_statement_t *, db_result_t *, int)>;

// Converts column 1 of every selected row and writes it back through the
// update, whose first position takes the new text; the first failed update
// ends the work.
bool ConvertSelectedRows(const String &query, const String &update, int sqlType, const KeyBinder &bindKey)
{
   db_result_t *rows = SQLSelect(query.cstr());
   if (rows == nullptr)
      return false;
   db_statement_t *statement = DBPrepare(g_dbHandle, update.cstr(), false);
   if (statement == nullptr)
   {
      DBFreeResult(rows);
      return false;
   }
   bool success = true;
   int count = DBGetNumRows(rows);
   for (int row = 0; (row < count) && success; row++)
   {
      wchar_t *text = DBGetField(rows, row, 1, nullptr, 0);
      std::optional<String> converted = ConvertMacroText(text);
      MemFree(text);
      if (!converted.has_value())
         continue;
      DBBind(statement, 1, sqlType, converted->cstr(), DB_BIND_TRANSIENT);
      bindKey(statement, rows, row);
      success = SQLExecute(statement);
   }
   DBFreeStatement(statement);
   DBFreeResult(rows);
   return success;
}

void BindIntegerKey(db_statement_t *statement, db_result_t *rows, int row)
{
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
}

void BindTextKey(db_statement_t *statement, db_result_t *rows, int row)
{
   wchar_t *key = DBGetField(rows, row, 0, nullptr, 0);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, key, DB_BIND_TRANSIENT);
   MemFree(key);
}

void BindGuidKey(db_statement_t *statement, db_result_t *rows, int row)
{
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, GuidToString(DBGetFieldGUID(rows, row, 0)).cstr(), DB_BIND_TRANSIENT);
}

String UpdateStatement(const wchar_t *table, const wchar_t *column, const wchar_t *key)
{
   return String::format(L"UPDATE %ls SET %ls=? WHERE %ls=?", table, column, key);
}

// The row identifier column of the dialect, or null where there is none.
const wchar_t *RowIdentifier()
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_PGSQL:
   case DB_SYNTAX_TSDB:
      return L"ctid";
   case DB_SYNTAX_ORACLE:
   case DB_SYNTAX_SQLITE:
      return L"rowid";
   default:
      return nullptr;
   }
}
} // namespace

bool ConvertMacroColumn(const wchar_t *table, const wchar_t *keyColumn, const wchar_t *column, const wchar_t *condition)
{
   String query = String::format(L"SELECT %ls,%ls FROM %ls WHERE %ls", keyColumn, column, table, MacroSearch(column).cstr());
   if (condition != nullptr)
      query = query + L" AND " + condition;
   return ConvertSelectedRows(query, UpdateStatement(table, column, keyColumn), DB_SQLTYPE_VARCHAR, BindIntegerKey);
}

bool ConvertMacroColumnByRow(const wchar_t *table, const wchar_t *column)
{
   // Without a row identifier the old text finds the rows: the first update of a text converts every row holding it.
   const wchar_t *rowIdentifier = RowIdentifier();
   const wchar_t *key = (rowIdentifier != nullptr) ? rowIdentifier : column;
   String query = String::format(L"SELECT %ls,%ls FROM %ls WHERE %ls", key, column, table, MacroSearch(column).cstr());
   return ConvertSelectedRows(query, UpdateStatement(table, column, key), DB_SQLTYPE_VARCHAR, BindTextKey);
}

bool ConvertMacroLongTextColumn(const wchar_t *table, const wchar_t *keyColumn, const wchar_t *column, const wchar_t *condition,
                                bool guidKey)
{
   String query = String::format(L"SELECT %ls,%ls FROM %ls", keyColumn, column, table);
   if (condition != nullptr)
      query = query + L" WHERE " + condition;
   return ConvertSelectedRows(query, UpdateStatement(table, column, keyColumn), DB_SQLTYPE_TEXT, guidKey ? BindGuidKey : BindIntegerKey);
}
