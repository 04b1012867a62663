// User variables: named texts per user in table user_profiles, read and written at once through
// pooled connections, without the user database's lock.
#include "ovcore-security-passwords.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <cwchar>

// Reads, writes, deletes and copies the rows of user_profiles, where a value is found by user ID
// and variable name. Each public function takes one pooled connection for its whole run and hands
// it to the helpers; when none is to be had in time, the null handle ends in RCC_DB_FAILURE.
// Nothing is cached here, so every call goes to the database. Functions that work on many rows
// first read them all into memory and free the statement, then filter or write. Listing matches
// names in the program, while copying leaves the matching to SQL.
#define MAX_VARIABLE_NAME_LENGTH 128
// A client's request waits this long for a pooled connection, then fails
// rather than hang while the database is out of reach.
#define CONNECTION_WAIT_MS 2000

namespace
{
// Binds by position, so a query passed here must have the user ID as its first parameter and the
// name, or a pattern for it, as its second. A null connection gives a null statement, which lets
// callers test once for both failures.
db_statement_t *PrepareForVariable(db_handle_t *hdb, const wchar_t *query, uint32_t userId, const wchar_t *name)
{
   db_statement_t *statement = (hdb != nullptr) ? DBPrepare(hdb, query) : nullptr;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, userId);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   }
   return statement;
}

// A failed check counts as a missing row, so that the write becomes an insert.
bool VariableExists(db_handle_t *hdb, uint32_t userId, const wchar_t *name)
{
   db_statement_t *statement = PrepareForVariable(hdb, L"SELECT var_name FROM user_profiles WHERE user_id=? AND var_name=?", userId, name);
   if (statement == nullptr)
      return false;
   db_result_t *result = DBSelectPrepared(statement);
   bool exists = (result != nullptr) && (DBGetNumRows(result) > 0);
   if (result != nullptr)
      DBFreeResult(result);
   DBFreeStatement(statement);
   return exists;
}

uint32_t WriteVariable(db_handle_t *hdb, uint32_t userId, const wchar_t *name, const wchar_t *value)
{
   // Both statements take value, user ID and name in the same order, which is why one set of binds
   // below serves either. Changing the order in one means changing it in the other too.
   db_statement_t *statement =
       DBPrepare(hdb, VariableExists(hdb, userId, name) ? L"UPDATE user_profiles SET var_value=? WHERE user_id=? AND var_name=?"
                                                        : L"INSERT INTO user_profiles (var_value,user_id,var_name) VALUES (?,?,?)");
   if (statement == nullptr)
      return RCC_DB_FAILURE;
   // A null value is stored as empty text, not as NULL.
   DBBind(statement, 1, DB_SQLTYPE_TEXT, (value != nullptr) ? value : L"", DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, userId);
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success ? RCC_SUCCESS : RCC_DB_FAILURE;
}

// A DELETE that matches no row is not an error in SQL, so removing a variable that doesn't exist
// also reports success.
uint32_t RemoveVariable(db_handle_t *hdb, uint32_t userId, const wchar_t *name)
{
   db_statement_t *statement = PrepareForVariable(hdb, L"DELETE FROM user_profiles WHERE user_id=? AND var_name=?", userId, name);
   if (statement == nullptr)
      return RCC_DB_FAILURE;
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success ? RCC_SUCCESS : RCC_DB_FAILURE;
}

// Name and value of each row; false when the query fails.
bool ReadVariables(db_statement_t *statement, std::vector<std::pair<std::wstring, std::wstring>> *rows)
{
   // Columns are taken by position: the query must select the name first and the value second. The
   // texts are copied into rows and so outlive the result.
   return DBReadRows(DBSelectPrepared(statement),
                     [rows](db_result_t *result, int row)
                     { rows->emplace_back(DBGetFieldAsString(result, row, 0).cstr(), DBGetFieldAsString(result, row, 1).cstr()); });
}

// Null, empty text and a lone asterisk all select everything. EnumerateUserVariables asks this
// first, so a null pattern does not get as far as MatchStringW.
bool MatchesAll(const wchar_t *pattern)
{
   return pattern == nullptr || pattern[0] == 0 || wcscmp(pattern, L"*") == 0;
}
} // namespace

// Writes to value only on success, so the caller's text survives a failure.
uint32_t GetUserVariable(uint32_t userId, const wchar_t *name, std::wstring *value)
{
   PooledConnection hdb(AcquireWithin{CONNECTION_WAIT_MS});
   db_statement_t *statement =
       PrepareForVariable(hdb.get(), L"SELECT var_value FROM user_profiles WHERE user_id=? AND var_name=?", userId, name);
   if (statement == nullptr)
      return RCC_DB_FAILURE;
   db_result_t *result = DBSelectPrepared(statement);
   // Stays a database failure if the query gives no result at all; a query that works but finds no
   // row becomes RCC_VARIABLE_NOT_FOUND.
   uint32_t rcc = RCC_DB_FAILURE;
   if (result != nullptr)
   {
      rcc = (DBGetNumRows(result) > 0) ? RCC_SUCCESS : RCC_VARIABLE_NOT_FOUND;
      if (rcc == RCC_SUCCESS)
         *value = DBGetFieldAsString(result, 0, 0).cstr();
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
   return rcc;
}

uint32_t SetUserVariable(uint32_t userId, const wchar_t *name, const wchar_t *value)
{
   // The longest name accepted has 127 characters. The null test must come first, as wcslen can't
   // take null, and a bad name is turned away before a connection is taken from the pool.
   if (name == nullptr || wcslen(name) >= MAX_VARIABLE_NAME_LENGTH || !IsValidObjectName(name, false))
      return RCC_INVALID_OBJECT_NAME;
   PooledConnection hdb(AcquireWithin{CONNECTION_WAIT_MS});
   return (hdb.get() != nullptr) ? WriteVariable(hdb.get(), userId, name, value) : RCC_DB_FAILURE;
}

uint32_t DeleteUserVariable(uint32_t userId, const wchar_t *name)
{
   PooledConnection hdb(AcquireWithin{CONNECTION_WAIT_MS});
   return (hdb.get() != nullptr) ? RemoveVariable(hdb.get(), userId, name) : RCC_DB_FAILURE;
}

// Adds to the caller's map without clearing it: an entry with the same name is overwritten, others
// stay. The map is not touched unless the whole query succeeded.
uint32_t EnumerateUserVariables(uint32_t userId, const wchar_t *pattern, std::map<std::wstring, std::wstring> *variables)
{
   PooledConnection hdb(AcquireWithin{CONNECTION_WAIT_MS});
   db_statement_t *statement =
       (hdb.get() != nullptr) ? DBPrepare(hdb.get(), L"SELECT var_name,var_value FROM user_profiles WHERE user_id=?") : nullptr;
   if (statement == nullptr)
      return RCC_DB_FAILURE;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, userId);
   std::vector<std::pair<std::wstring, std::wstring>> rows;
   bool success = ReadVariables(statement, &rows);
   DBFreeStatement(statement);
   if (!success)
      return RCC_DB_FAILURE;
   bool all = MatchesAll(pattern);
   for (auto &[name, value] : rows)
      if (all || MatchStringW(pattern, name.c_str(), true))
         (*variables)[name] = value;
   return RCC_SUCCESS;
}

// Copies the matching variables to another user, overwriting those of the same name there, and
// deletes the originals on a move. It stops at the first failure without undoing earlier work: if
// the second of three fails to be written, the first is already moved and reported through
// handled, and the other two are still with the source.
uint32_t CopyUserVariables(uint32_t sourceUserId, uint32_t destinationUserId, const wchar_t *pattern, bool move,
                           const std::function<void(const wchar_t *name)> &handled)
{
   // Moving onto the same user would overwrite each variable with itself and then delete it.
   if (sourceUserId == destinationUserId)
      return RCC_SUCCESS;
   std::wstring likePattern = (pattern != nullptr) ? pattern : L"";
   // LIKE uses a percent sign where the callers' patterns use an asterisk, so "Net*" becomes
   // "Net%".
   for (wchar_t &c : likePattern)
      if (c == L'*')
         c = L'%';
   PooledConnection hdb(AcquireWithin{CONNECTION_WAIT_MS});
   db_statement_t *statement = PrepareForVariable(
       hdb.get(), L"SELECT var_name,var_value FROM user_profiles WHERE user_id=? AND var_name LIKE ?", sourceUserId, likePattern.c_str());
   if (statement == nullptr)
      return RCC_DB_FAILURE;
   // All rows are read and the statement freed before the loop, because the loop runs other
   // statements on the same connection and, on a move, deletes from the table being read.
   std::vector<std::pair<std::wstring, std::wstring>> rows;
   bool success = ReadVariables(statement, &rows);
   DBFreeStatement(statement);
   if (!success)
      return RCC_DB_FAILURE;
   for (const auto &[name, value] : rows)
   {
      // Written to the destination before being removed from the source: a failure in between
      // leaves the variable with both users rather than with neither.
      if (WriteVariable(hdb.get(), destinationUserId, name.c_str(), value.c_str()) != RCC_SUCCESS)
         return RCC_DB_FAILURE;
      if (move && RemoveVariable(hdb.get(), sourceUserId, name.c_str()) != RCC_SUCCESS)
         return RCC_DB_FAILURE;
      // Called once per variable, after its write and any deletion have succeeded.
      handled(name.c_str());
   }
   return RCC_SUCCESS;
}
