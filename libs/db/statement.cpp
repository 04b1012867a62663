// Prepared statements: values are converted to the driver's parameter form
// as they are bound; execution passes the array as it stands.
#include "dbinternal.h"
#include "sql-placeholders.h"
#include <ovlog.h>
#include <ovunicode.h>

#include <cstring>

// The statement keeps the connection pointer for its whole life: execution and DBFreeStatement
// both go through it, so the connection has to outlive the statement. Returns null when the driver
// refuses the text; errorText then receives the driver's message.
db_statement_t *DBPrepareEx(db_handle_t *hdb, const wchar_t *query, bool reuse, wchar_t *errorText)
{
   std::string sql = WideToUTF8(query);
   // The marker count fixes the size of the parameter arrays and is also told to the driver. "a=?
   // AND b='?'" gives 1, since the second mark is inside a literal.
   int paramCount = ScanPlaceholders(sql.c_str(), [](size_t) {});
   char error[DBDRV_ERROR_TEXT_SIZE];
   error[0] = 0;
   DBDRV_STATEMENT driverStatement = nullptr;
   // Held to the end of the function, so restoring the connection, preparing on it and recording a
   // failure happen as one step for other threads that take this lock.
   LockGuardT<Mutex> lock(hdb->mutex);
   RestoreConnectionLeftLost(hdb);
   int64_t start = StatementStartTime();
   int status = hdb->driver->calls->prepare(hdb->connection, sql.c_str(), paramCount, reuse, &driverStatement, error);
   if (status != DBDRV_SUCCESS)
   {
      // A statement that cannot be prepared counts as a failed query.
      CompleteStatement(hdb, query, false, start, status, error);
      SetErrorText(errorText, error);
      return nullptr;
   }
   auto stmt = new db_statement_t();
   stmt->connection = hdb;
   stmt->statement = driverStatement;
   stmt->source = MemCopyStringW(query);
   // params, texts and owned run in parallel: index pos-1 in each belongs to the same parameter,
   // and they must keep equal sizes. Each position starts as NULL, so one that is never bound is
   // sent as NULL.
   stmt->params.assign(paramCount, DBDRV_PARAM{DBDRV_PARAM_NULL, 0, 0, nullptr, 0});
   stmt->texts.resize(paramCount);
   stmt->owned.assign(paramCount, nullptr);
   return stmt;
}

db_statement_t *DBPrepare(db_handle_t *hdb, const wchar_t *query, bool reuse)
{
   return DBPrepareEx(hdb, query, reuse, nullptr);
}

// Frees a buffer taken over by an earlier binding and sets the parameter back to NULL. The string
// in texts is left alone, so its memory can serve the next value.
static void ReleaseValue(db_statement_t *stmt, size_t index)
{
   if (stmt->owned[index] != nullptr)
      MemFreeAndNull(stmt->owned[index]);
   stmt->params[index] = DBDRV_PARAM{DBDRV_PARAM_NULL, 0, 0, nullptr, 0};
}

// A kept statement handed out again starts unbound, as a new one does.
static db_statement_t *Unbound(db_statement_t *stmt)
{
   for (size_t i = 0; i < stmt->params.size(); i++)
      ReleaseValue(stmt, i);
   return stmt;
}

// Found under its key in the cache, or prepared and kept there.
template <typename Cache, typename Key>
static db_statement_t *KeptStatement(db_handle_t *hdb, Cache &cache, const Key &key, const wchar_t *query)
{
   // Held across search, preparation and insertion, so two threads cannot both prepare the same
   // key. DBPrepareEx locks this mutex again, which relies on the mutex allowing its owner to
   // re-enter.
   LockGuardT<Mutex> lock(hdb->mutex);
   auto cached = cache.find(key);
   // Callers asking for the same key share one statement, and asking again wipes its bindings. A
   // caller must be done with binding and executing before the key is asked for again.
   if (cached != cache.end())
      return Unbound(cached->second);
   db_statement_t *stmt = DBPrepareEx(hdb, query, true, nullptr);
   // A failed preparation is not kept, so the next call with this key tries again.
   if (stmt != nullptr)
   {
      // Makes DBFreeStatement do nothing for this statement, so callers may free kept and ordinary
      // statements alike.
      stmt->cached = true;
      cache.emplace(key, stmt);
   }
   return stmt;
}

db_statement_t *DBPrepareCached(db_handle_t *hdb, const wchar_t *query)
{
   return KeptStatement(hdb, hdb->cachedStatements, std::wstring_view(query), query);
}

// Only looks: a miss returns null and prepares nothing, which lets a caller build the query text
// only when it has to call DBPrepareCached with the same key.
db_statement_t *DBFindCachedStatement(db_handle_t *hdb, const DBStatementKey &key)
{
   LockGuardT<Mutex> lock(hdb->mutex);
   auto cached = hdb->keyedStatements.find(key);
   return (cached != hdb->keyedStatements.end()) ? Unbound(cached->second) : nullptr;
}

db_statement_t *DBPrepareCached(db_handle_t *hdb, const DBStatementKey &key, const wchar_t *query)
{
   return KeptStatement(hdb, hdb->keyedStatements, key, query);
}

template <typename Cache> static void FreeKeptStatements(Cache &cache)
{
   for (auto &entry : cache)
   {
      // With the flag still set, DBFreeStatement would return at once and the statement would stay
      // allocated.
      entry.second->cached = false;
      DBFreeStatement(entry.second);
   }
   cache.clear();
}

void FreeCachedStatements(db_handle_t *hdb)
{
   FreeKeptStatements(hdb->cachedStatements);
   FreeKeptStatements(hdb->keyedStatements);
}

static constexpr size_t BIND_ONLY_POSITIONS = 64;

// A statement that only collects values for a digest. The null connection marks it: Slot then
// grows the arrays instead of refusing a position, ExecutePrepared returns false, and
// DBFreeStatement leaves the driver out. The source text is there for log messages.
static db_statement_t *PrepareBindOnly()
{
   auto stmt = new db_statement_t();
   stmt->connection = nullptr;
   stmt->statement = nullptr;
   stmt->source = MemCopyStringW(L"(bound values only)");
   // As many as an item's row binds, so that most bindings find their
   // position there.
   stmt->params.assign(BIND_ONLY_POSITIONS, DBDRV_PARAM{DBDRV_PARAM_NULL, 0, 0, nullptr, 0});
   stmt->texts.resize(BIND_ONLY_POSITIONS);
   stmt->owned.assign(BIND_ONLY_POSITIONS, nullptr);
   return stmt;
}

void DBFreeStatement(db_statement_t *stmt)
{
   if (stmt == nullptr || stmt->cached)
      return;
   if (stmt->connection != nullptr)
   {
      // The driver's statement belongs to the connection, so it is released under that
      // connection's lock, before the memory that describes it goes.
      LockGuardT<Mutex> lock(stmt->connection->mutex);
      stmt->connection->driver->calls->freeStatement(stmt->connection->connection, stmt->statement);
   }
   // Buffers handed over with DB_BIND_DYNAMIC and not yet replaced by a later binding are released
   // here.
   for (void *value : stmt->owned)
      MemFree(value);
   MemFree(stmt->source);
   delete stmt;
}

const wchar_t *DBGetStatementSource(db_statement_t *stmt)
{
   return stmt->source;
}

// A bind-only statement takes any position; its texts move only when the
// arrays outgrow what they hold, and then the parameters that point into
// them are pointed there again.
static void Grow(db_statement_t *stmt, size_t count)
{
   // Within the capacity a resize leaves the existing strings where they are, so pointers into
   // them stay valid and need no repair.
   if (count <= stmt->texts.capacity())
   {
      stmt->params.resize(count, DBDRV_PARAM{DBDRV_PARAM_NULL, 0, 0, nullptr, 0});
      stmt->texts.resize(count);
      stmt->owned.resize(count, nullptr);
      return;
   }
   // A short text such as "abc" is usually stored inside the std::string object, so its address
   // changes when the vector moves its elements. Which parameters point into texts must be noted
   // before the resize, while the addresses can still be compared. Parameters pointing to a
   // caller's or an owned buffer are not marked and keep their pointer.
   std::vector<bool> inTexts(stmt->params.size());
   for (size_t i = 0; i < stmt->params.size(); i++)
      inTexts[i] = (stmt->params[i].data != nullptr) && (stmt->params[i].data == stmt->texts[i].c_str());
   stmt->params.resize(count, DBDRV_PARAM{DBDRV_PARAM_NULL, 0, 0, nullptr, 0});
   stmt->texts.resize(count);
   stmt->owned.resize(count, nullptr);
   for (size_t i = 0; i < inTexts.size(); i++)
      if (inTexts[i])
         stmt->params[i].data = stmt->texts[i].c_str();
}

// The parameter at pos, emptied; null (and logged) when out of range.
static DBDRV_PARAM *Slot(db_statement_t *stmt, int pos)
{
   // Positions count from 1. With 3 markers in a prepared statement, 0 and 4 are both refused
   // below; a bind-only statement would grow to 4 instead.
   if ((stmt->connection == nullptr) && (pos >= 1) && (static_cast<size_t>(pos) > stmt->params.size()))
      Grow(stmt, static_cast<size_t>(pos));
   if (pos < 1 || static_cast<size_t>(pos) > stmt->params.size())
   {
      ovlog_debug_tag(L"db", 3, L"Parameter %d out of range in \"%ls\"", pos, stmt->source);
      return nullptr;
   }
   // Whatever was bound here before is released first, so binding a position twice does not leak.
   // The setters rely on this: given a null value they change nothing, and the parameter stays
   // NULL.
   ReleaseValue(stmt, pos - 1);
   return &stmt->params[pos - 1];
}

// Most bound texts are ASCII: those are narrowed in two branch-free passes
// that the compiler vectorises; only other texts take the full conversion.
static void SetWideText(DBDRV_PARAM &param, std::string &storage, const wchar_t *text, size_t maxLength)
{
   // maxLength counts wide characters, not UTF-8 bytes, and 0 means no limit. With a limit the
   // text need not be terminated within it.
   size_t length = (maxLength > 0) ? wcsnlen(text, maxLength) : wcslen(text);
   uint32_t combined = 0;
   for (size_t i = 0; i < length; i++)
      combined |= static_cast<uint32_t>(text[i]);
   // The combined bits stay below 0x80 only if each character does: 0x41 | 0x42 is 0x43, while
   // 0x41 | 0xE9 is 0xE9 and takes the full conversion. An empty text combines to 0 and is bound
   // as a text of length 0, not as NULL.
   if (combined < 0x80)
   {
      storage.resize(length);
      char *out = storage.data();
      for (size_t i = 0; i < length; i++)
         out[i] = static_cast<char>(text[i]);
   }
   else
   {
      storage.resize(wchar_utf8_len(text, static_cast<ssize_t>(length)));
      wchar_to_utf8(text, static_cast<ssize_t>(length), storage.data(), storage.size() + 1);
   }
   param.type = DBDRV_PARAM_TEXT;
   // Points into the statement's own string, so the caller's text is no longer needed, whatever
   // the buffer mode. Grow repairs this pointer if the string moves.
   param.data = storage.c_str();
   param.length = storage.size();
}

// Bytes (a UTF-8 text or a binary value) by buffer mode: used in place, copied, or taken over.
static void SetBytes(db_statement_t *stmt, int pos, int type, const void *data, size_t length, int bufferMode)
{
   DBDRV_PARAM &param = stmt->params[pos - 1];
   // Slot has already set the parameter to NULL, so a null pointer binds NULL and the length is
   // ignored.
   if (data == nullptr)
      return;
   param.type = type;
   param.length = length;
   if (bufferMode == DB_BIND_TRANSIENT)
   {
      std::string &storage = stmt->texts[pos - 1];
      // Copied by length, so zero bytes inside a binary value are kept.
      storage.assign(static_cast<const char *>(data), length);
      param.data = storage.c_str();
      return;
   }
   // Ownership passes to the statement, which frees the buffer on rebinding or when it is freed
   // itself. In the remaining mode the memory stays the caller's and must be unchanged until the
   // statement has been executed.
   if (bufferMode == DB_BIND_DYNAMIC)
      stmt->owned[pos - 1] = const_cast<void *>(data);
   param.data = static_cast<const char *>(data);
}

static void SetWideString(db_statement_t *stmt, int pos, const wchar_t *value, int bufferMode, size_t maxLength)
{
   if (value != nullptr)
      SetWideText(stmt->params[pos - 1], stmt->texts[pos - 1], value, maxLength);
   // Converted already, so a heap value handed over is done with.
   if (bufferMode == DB_BIND_DYNAMIC)
      MemFree(const_cast<wchar_t *>(value));
}

static void SetInteger(DBDRV_PARAM *param, int64_t value)
{
   param->type = DBDRV_PARAM_INT64;
   param->intValue = value;
}

// cType alone decides how buffer is read, so it must match the type the pointer really has;
// sqlType is not consulted. A null buffer means NULL for the two text types, while the number
// types read through the pointer and need a valid one. An unknown cType is logged and leaves the
// parameter NULL.
void DBBind(db_statement_t *stmt, int pos, int sqlType, int cType, void *buffer, int bufferMode)
{
   DBDRV_PARAM *param = Slot(stmt, pos);
   if (param == nullptr)
   {
      // The caller gave the buffer away with the call, so it is freed even when the position is
      // refused.
      if (bufferMode == DB_BIND_DYNAMIC)
         MemFree(buffer);
      return;
   }
   switch (cType)
   {
   case DB_CTYPE_STRING:
      // The text cases return instead of breaking: their helpers have already freed the buffer or
      // recorded its owner, and reaching the MemFree at the end would free it a second time.
      SetWideString(stmt, pos, static_cast<wchar_t *>(buffer), bufferMode, 0);
      return;
   case DB_CTYPE_UTF8_STRING:
      SetBytes(stmt, pos, DBDRV_PARAM_TEXT, buffer, (buffer != nullptr) ? strlen(static_cast<char *>(buffer)) : 0, bufferMode);
      return;
   case DB_CTYPE_INT32:
      SetInteger(param, *static_cast<int32_t *>(buffer));
      break;
   case DB_CTYPE_UINT32:
      SetInteger(param, *static_cast<uint32_t *>(buffer));
      break;
   case DB_CTYPE_INT64:
      SetInteger(param, *static_cast<int64_t *>(buffer));
      break;
   case DB_CTYPE_UINT64:
      // The driver takes signed integers only, so the 64 bits are passed on unchanged: values up
      // to 9223372036854775807 keep their meaning, larger ones arrive as negative numbers.
      SetInteger(param, static_cast<int64_t>(*static_cast<uint64_t *>(buffer)));
      break;
   case DB_CTYPE_DOUBLE:
      param->type = DBDRV_PARAM_DOUBLE;
      param->doubleValue = *static_cast<double *>(buffer);
      break;
   default:
      ovlog_debug_tag(L"db", 3, L"Unknown C type %d for parameter %d in \"%ls\"", cType, pos, stmt->source);
      break;
   }
   // Numbers are copied above, so a heap number handed over is done with.
   if (bufferMode == DB_BIND_DYNAMIC)
      MemFree(buffer);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, const wchar_t *value, int bufferMode)
{
   DBBind(stmt, pos, sqlType, value, bufferMode, 0);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, const wchar_t *value, int bufferMode, int maxLen)
{
   // A maxLen of zero or less means the whole text up to its terminator.
   if (Slot(stmt, pos) != nullptr)
      SetWideString(stmt, pos, value, bufferMode, (maxLen > 0) ? static_cast<size_t>(maxLen) : 0);
   else if (bufferMode == DB_BIND_DYNAMIC)
      MemFree(const_cast<wchar_t *>(value));
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, int32_t value)
{
   DBDRV_PARAM *param = Slot(stmt, pos);
   if (param != nullptr)
      SetInteger(param, value);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, uint32_t value)
{
   DBDRV_PARAM *param = Slot(stmt, pos);
   // Widening to 64 bits keeps the value positive: 4294967295 is bound as 4294967295, not as -1.
   if (param != nullptr)
      SetInteger(param, value);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, int64_t value)
{
   DBDRV_PARAM *param = Slot(stmt, pos);
   if (param != nullptr)
      SetInteger(param, value);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, uint64_t value)
{
   DBDRV_PARAM *param = Slot(stmt, pos);
   if (param != nullptr)
      SetInteger(param, static_cast<int64_t>(value));
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, double value)
{
   DBDRV_PARAM *param = Slot(stmt, pos);
   if (param == nullptr)
      return;
   param->type = DBDRV_PARAM_DOUBLE;
   param->doubleValue = value;
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, const void *data, size_t size, int bufferMode)
{
   if (Slot(stmt, pos) != nullptr)
      SetBytes(stmt, pos, DBDRV_PARAM_BINARY, data, size, bufferMode);
   else if (bufferMode == DB_BIND_DYNAMIC)
      MemFree(const_cast<void *>(data));
}

// For texts formatted into a local buffer of the caller. They must be copied, because that buffer
// is gone by the time the statement is executed.
static void BindTextCopy(db_statement_t *stmt, int pos, const char *text)
{
   if (Slot(stmt, pos) != nullptr)
      SetBytes(stmt, pos, DBDRV_PARAM_TEXT, text, strlen(text), DB_BIND_TRANSIENT);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, const uuid &value)
{
   char text[UUID_TEXT_LEN];
   BindTextCopy(stmt, pos, value.toStringA(text));
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, const InetAddress &value)
{
   char text[MAX_IP_ADDR_TEXT_LEN];
   BindTextCopy(stmt, pos, value.toStringA(text));
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, const MacAddress &value)
{
   char text[MAC_ADDR_MAX_TEXT_LEN];
   BindTextCopy(stmt, pos, value.toStringA(text));
}

// The count is read under the connection's lock, before another statement
// can run on it; null when the caller needs none.
static bool ExecutePrepared(db_statement_t *stmt, wchar_t *errorText, int64_t *affectedRows)
{
   db_handle_t *hdb = stmt->connection;
   // A bind-only statement has nothing to run.
   if (hdb == nullptr)
      return false;
   int status = RunStatement(hdb, stmt->source, false, errorText, false,
                             [&](char *error)
                             {
                                int rc = hdb->driver->calls->execute(hdb->connection, stmt->statement, stmt->params.data(),
                                                                     static_cast<int>(stmt->params.size()), error);
                                if ((rc == DBDRV_SUCCESS) && (affectedRows != nullptr))
                                   *affectedRows = hdb->driver->calls->getAffectedRows(hdb->connection);
                                return rc;
                             });
   return status == DBDRV_SUCCESS;
}

bool DBExecuteEx(db_statement_t *stmt, wchar_t *errorText)
{
   // Bindings survive execution, so a caller may change some positions and execute again; the
   // others are sent with their previous values.
   return ExecutePrepared(stmt, errorText, nullptr);
}

bool DBExecute(db_statement_t *stmt)
{
   return DBExecuteEx(stmt, nullptr);
}

// The count is cleared first, so after a failure it reads 0.
bool DBExecuteCounted(db_statement_t *stmt, int64_t *affectedRows)
{
   *affectedRows = 0;
   return ExecutePrepared(stmt, nullptr, affectedRows);
}

// Prepares, binds, executes and frees in one call; false means that preparing or executing failed.
// Execution starts after bind has returned, so values local to the callback must be bound as
// copies or handed over, not by DB_BIND_STATIC.
bool DBExecuteBound(db_handle_t *hdb, const wchar_t *query, const std::function<void(db_statement_t *)> &bind)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return false;
   bind(stmt);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

db_result_t *DBSelectPrepared(db_statement_t *stmt)
{
   db_handle_t *hdb = stmt->connection;
   DBDRV_RESULT result = nullptr;
   // The result handle is filled inside the callback and wrapped only on success. The wrapper
   // carries the driver's call table, so the result can be read without the statement.
   int status = RunStatement(hdb, stmt->source, true, nullptr, false,
                             [&](char *error)
                             {
                                return hdb->driver->calls->selectPrepared(hdb->connection, stmt->statement, stmt->params.data(),
                                                                          static_cast<int>(stmt->params.size()), &result, error);
                             });
   return (status == DBDRV_SUCCESS) ? new db_result_t{hdb->driver->calls, result} : nullptr;
}

db_unbuffered_result_t *DBSelectPreparedUnbuffered(db_statement_t *stmt)
{
   db_handle_t *hdb = stmt->connection;
   DBDRV_UNBUFFERED_RESULT result = nullptr;
   // Differs from the buffered form in the last flag and in the wrapper, which holds the
   // connection itself because rows are still to be fetched through it.
   int status = RunStatement(hdb, stmt->source, true, nullptr, true,
                             [&](char *error)
                             {
                                return hdb->driver->calls->selectPreparedUnbuffered(hdb->connection, stmt->statement, stmt->params.data(),
                                                                                    static_cast<int>(stmt->params.size()), &result, error);
                             });
   return (status == DBDRV_SUCCESS) ? new db_unbuffered_result_t{hdb, result} : nullptr;
}

// Each value's type and content are mixed in eight bytes at a time, its
// length with it, so that a value moved to another position or a text
// split differently gives another digest.
uint64_t DBDigestMixedBytes(uint64_t digest, const void *data, size_t length)
{
   const char *bytes = static_cast<const char *>(data);
   digest = DBDigestMixed(digest, length);
   size_t at = 0;
   for (; at + sizeof(uint64_t) <= length; at += sizeof(uint64_t))
   {
      uint64_t word;
      // Copied rather than read through a cast pointer, since the data need not be aligned for
      // 64-bit access.
      memcpy(&word, bytes + at, sizeof(word));
      digest = DBDigestMixed(digest, word);
   }
   // The remaining 0 to 7 bytes are padded with zeros. 11 bytes give the length, one full word and
   // a tail of 3 bytes; 8 bytes give one word and a zero tail. Padding alone would make "a" and
   // "a" followed by a zero byte equal, but their lengths 1 and 2 were mixed in first.
   uint64_t tail = 0;
   memcpy(&tail, bytes + at, length - at);
   return DBDigestMixed(digest, tail);
}

static uint64_t BoundValuesDigest(const db_statement_t *stmt, uint64_t digest)
{
   // The number of positions is part of the digest, so digests compare only when taken over arrays
   // of the same size.
   digest = DBDigestMixed(digest, stmt->params.size());
   for (const DBDRV_PARAM &param : stmt->params)
   {
      // The type separates values with equal content, such as the integer 0 and a double 0.0. A
      // NULL adds its type and nothing else.
      digest = DBDigestMixed(digest, static_cast<uint64_t>(param.type));
      if (param.type == DBDRV_PARAM_INT64)
         digest = DBDigestMixed(digest, static_cast<uint64_t>(param.intValue));
      else if (param.type == DBDRV_PARAM_DOUBLE)
      {
         uint64_t bits;
         memcpy(&bits, &param.doubleValue, sizeof(bits));
         digest = DBDigestMixed(digest, bits);
      }
      else if (param.type != DBDRV_PARAM_NULL)
         digest = DBDigestMixedBytes(digest, param.data, param.length);
   }
   return digest;
}

// Each thread keeps one, emptied before each use: an owner's save takes
// digests of every item it holds.
uint64_t DBDigestOfBinding(const std::function<void(db_statement_t *)> &bind, uint64_t digest)
{
   // Since the statement is shared by calls on one thread, bind must not itself ask for a digest
   // this way: the inner call would wipe the values of the outer one.
   thread_local DBStatementOwner stmt(PrepareBindOnly());
   Unbound(stmt.get());
   // An earlier binding may have grown the arrays, say to 100. Left so, the size mixed into the
   // digest would make the same values digest differently depending on what ran before. Positions
   // above 64 that this binding uses grow the arrays again.
   stmt->params.resize(BIND_ONLY_POSITIONS);
   stmt->texts.resize(BIND_ONLY_POSITIONS);
   stmt->owned.resize(BIND_ONLY_POSITIONS);
   bind(stmt.get());
   // Values are read after bind has returned, so data bound in place must outlive the callback.
   return BoundValuesDigest(stmt.get(), digest);
}
