// Upgrade-time rewrites of whole columns: fresh GUIDs and the undoing of the
// old "#xx" string escaping. Table and column names come from upgrade code.
#include "dbmgr-internal.h"
#include <ovuuid.h>

// Scans up to the entry with a null guid, so an array without that end mark would be read past its
// end. If an id occurs twice, the first entry wins.
static const wchar_t *MappedGUID(const GUID_MAPPING *mapping, uint32_t id)
{
   if (mapping == nullptr)
      return nullptr;
   for (const GUID_MAPPING *m = mapping; m->guid != nullptr; m++)
      if (m->id == id)
         return m->guid;
   return nullptr;
}

// Rows that already hold a GUID are overwritten as well. The first failed update ends the loop
// whatever g_ignoreErrors says, and this function does not undo the rows updated before it.
bool GenerateGUID(const wchar_t *table, const wchar_t *idColumn, const wchar_t *guidColumn, const GUID_MAPPING *mapping)
{
   db_result_t *result = SQLSelect(String::format(L"SELECT %ls FROM %ls", idColumn, table));
   if (result == nullptr)
      return false;
   bool success = true;
   int rows = DBGetNumRows(result);
   for (int i = 0; i < rows && success; i++)
   {
      uint32_t id = DBGetFieldUInt32(result, i, 0);
      const wchar_t *mapped = MappedGUID(mapping, id);
      String guid = (mapped != nullptr) ? String(mapped) : uuid::generate().toString();
      success = SQLQuery(String::format(L"UPDATE %ls SET %ls=%ls WHERE %ls=%u", table, guidColumn, DBPrepareString(g_dbHandle, guid).cstr(),
                                        idColumn, id),
                         false);
   }
   DBFreeResult(result);
   return success;
}

// Any character that is not a hexadecimal digit counts as 0, so callers get no sign of malformed
// input.
static int HexDigitValue(wchar_t ch)
{
   if (ch >= L'0' && ch <= L'9')
      return ch - L'0';
   if (ch >= L'a' && ch <= L'f')
      return ch - L'a' + 10;
   if (ch >= L'A' && ch <= L'F')
      return ch - L'A' + 10;
   return 0;
}

// Works in place because the write position can never overtake the read position: three characters
// shrink to one, the others are copied one for one. "a#41b" becomes "aAb".
void DecodeSQLString(wchar_t *text)
{
   if (text == nullptr)
      return;
   wchar_t *out = text;
   for (const wchar_t *in = text; *in != 0;)
   {
      // The order of the tests matters: in[2] is read only when in[1] is not the terminator, so a
      // '#' at the very end never causes a read past the string.
      if (*in == L'#' && in[1] != 0 && in[2] != 0)
      {
         *out++ = static_cast<wchar_t>(HexDigitValue(in[1]) * 16 + HexDigitValue(in[2]));
         in += 3;
      }
      else
      {
         *out++ = *in++;
      }
   }
   *out = 0;
}

// Turns values that consist only of the marker "#00" into empty strings. SQL Server and Oracle get
// a conversion first because their large text types cannot be compared with a literal by a plain
// '='.
static String EmptyMarkerUpdate(const wchar_t *table, const wchar_t *column)
{
   if (g_dbSyntax == DB_SYNTAX_MSSQL)
      return String::format(L"UPDATE %ls SET %ls='' WHERE CAST(%ls AS nvarchar(4000))=N'#00'", table, column, column);
   if (g_dbSyntax == DB_SYNTAX_ORACLE)
      return String::format(L"UPDATE %ls SET %ls='' WHERE to_char(%ls)='#00'", table, column, column);
   return String::format(L"UPDATE %ls SET %ls='' WHERE %ls='#00'", table, column, column);
}

// Row key as SQL: quoted text ids or 64-bit numbers.
static String RowKey(db_result_t *result, int row, int column, bool isStringId)
{
   if (isStringId)
      return DBPrepareString(g_dbHandle, DBGetFieldAsString(result, row, column));
   return String::toString(DBGetFieldInt64(result, row, column));
}

// Depends on the column order of the select in ConvertStrings: 0 is the id, 1 the text, 2 the
// second id if there is one.
static bool ConvertRow(db_result_t *result, int row, const wchar_t *table, const wchar_t *idColumn, const wchar_t *idColumn2,
                       const wchar_t *column, bool isStringId)
{
   // Called without a buffer, DBGetField hands back allocated text that this function owns, so
   // both ways out must free it.
   wchar_t *value = DBGetField(result, row, 1, nullptr, 0);
   if (value == nullptr || wcschr(value, L'#') == nullptr)
   {
      MemFree(value);
      return true;
   }
   DecodeSQLString(value);
   StringBuffer query;
   query.appendFormattedString(L"UPDATE %ls SET %ls=%ls WHERE %ls=%ls", table, column, DBPrepareString(g_dbHandle, value).cstr(), idColumn,
                               RowKey(result, row, 0, isStringId).cstr());
   // The text may go only now, after its quoted form has been built into the query.
   MemFree(value);
   if (idColumn2 != nullptr)
      query.appendFormattedString(L" AND %ls=%ls", idColumn2, RowKey(result, row, 2, isStringId).cstr());
   return SQLQuery(query, false);
}

// Meant to run once per column, since decoding is not repeatable: "#2341" becomes "#41" on the
// first run and "A" on a second. The loop stops at the first failed row, with earlier rows already
// changed.
bool ConvertStrings(const wchar_t *table, const wchar_t *idColumn, const wchar_t *idColumn2, const wchar_t *column, bool isStringId)
{
   if (!SQLQuery(EmptyMarkerUpdate(table, column), false))
      return false;

   // The doubled percent signs are format escapes, so the database sees LIKE '%#%'. Without a
   // second id both its comma and its name become empty, leaving a select of two columns.
   db_result_t *result = SQLSelect(String::format(L"SELECT %ls,%ls%ls%ls FROM %ls WHERE %ls LIKE '%%#%%'", idColumn, column,
                                                  (idColumn2 != nullptr) ? L"," : L"", (idColumn2 != nullptr) ? idColumn2 : L"", table, column));
   if (result == nullptr)
      return false;
   bool success = true;
   int rows = DBGetNumRows(result);
   for (int i = 0; i < rows && success; i++)
      success = ConvertRow(result, i, table, idColumn, idColumn2, column, isStringId);
   DBFreeResult(result);
   return success;
}

bool ConvertStrings(const wchar_t *table, const wchar_t *idColumn, const wchar_t *column)
{
   return ConvertStrings(table, idColumn, nullptr, column, false);
}
