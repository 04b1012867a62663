// SQLite driver ("sqlite.ddr"). The database argument of a connection is the
// file path; the file must exist (an empty file is a new database), so a
// mistyped or deleted path fails instead of turning into an empty database.
// The journal files SQLite creates take the mode of the database file. Every
// connection runs in WAL mode with a busy time-out, so readers and one writer
// from several connections do not fail on locks.
#include <ovdbdrv.h>
#include <sqlite3.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define DB_SYNTAX_SQLITE 4

namespace
{
constexpr int BUSY_TIMEOUT_MS = 30000;

struct Connection
{
   sqlite3 *db;
};

struct Statement
{
   sqlite3_stmt *stmt;
};

// A whole result copied out of the statement: cells live in one arena.
struct Result
{
   std::vector<std::string> columnNames;
   std::vector<ssize_t> offsets; // -1 for NULL
   std::vector<size_t> lengths;
   std::string arena;
   int rows = 0;
};

struct UnbufferedResult
{
   sqlite3_stmt *stmt;
   bool ownsStatement; // prepared statements are reset, not finalized
   std::vector<std::string> doubles; // text of REAL cells of the current row
};
} // namespace

static int Fail(sqlite3 *db, char *errorText)
{
   snprintf(errorText, DBDRV_ERROR_TEXT_SIZE, "%s", sqlite3_errmsg(db));
   return DBDRV_FAILURE;
}

static bool Initialize(const char *options)
{
   // Nothing reads SQLite's memory statistics, and keeping them costs a
   // global mutex on every allocation. Refused once SQLite is already
   // initialised, which leaves them as they are.
   sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
   return sqlite3_initialize() == SQLITE_OK;
}

static void Unload()
{
}

static DBDRV_CONNECTION Connect(const char *server, const char *login, const char *password, const char *database, const char *schema,
                                char *errorText)
{
   sqlite3 *db = nullptr;
   if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
   {
      snprintf(errorText, DBDRV_ERROR_TEXT_SIZE, "%s", (db != nullptr) ? sqlite3_errmsg(db) : "out of memory");
      sqlite3_close(db);
      return nullptr;
   }
   sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
   if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
   {
      Fail(db, errorText);
      sqlite3_close(db);
      return nullptr;
   }
   return new Connection{db};
}

static void Disconnect(DBDRV_CONNECTION conn)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_close_v2(c->db);
   delete c;
}

// A local file does not go away like a server session does.
static int Reconnect(DBDRV_CONNECTION conn)
{
   return DBDRV_SUCCESS;
}

static int Query(DBDRV_CONNECTION conn, const char *sql, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   return (sqlite3_exec(c->db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) ? DBDRV_SUCCESS : Fail(c->db, errorText);
}

static void BindParameters(sqlite3_stmt *stmt, const DBDRV_PARAM *params, int count)
{
   for (int i = 0; i < count; i++)
   {
      const DBDRV_PARAM &p = params[i];
      switch (p.type)
      {
         case DBDRV_PARAM_INT64:
            sqlite3_bind_int64(stmt, i + 1, p.intValue);
            break;
         case DBDRV_PARAM_DOUBLE:
            sqlite3_bind_double(stmt, i + 1, p.doubleValue);
            break;
         case DBDRV_PARAM_TEXT:
            sqlite3_bind_text(stmt, i + 1, p.data, static_cast<int>(p.length), SQLITE_STATIC);
            break;
         case DBDRV_PARAM_BINARY:
            if (p.length == 0)
               sqlite3_bind_zeroblob(stmt, i + 1, 0);
            else
               sqlite3_bind_blob(stmt, i + 1, p.data, static_cast<int>(p.length), SQLITE_STATIC);
            break;
         default:
            sqlite3_bind_null(stmt, i + 1);
            break;
      }
   }
}

static constexpr size_t NUMBER_TEXT_SIZE = 32;

// The text of an INTEGER or REAL cell, written here rather than asked of
// SQLite, which would convert its copy of the cell first. SQLite renders
// REAL values with 15 digits, which does not read back as the same double;
// 17 digits do (printf's "%.17g", made by to_chars in a fraction of
// printf's time).
static size_t NumberText(sqlite3_stmt *stmt, int column, int type, char *text)
{
   std::to_chars_result end =
       (type == SQLITE_FLOAT)
           ? std::to_chars(text, text + NUMBER_TEXT_SIZE - 1, sqlite3_column_double(stmt, column), std::chars_format::general, 17)
           : std::to_chars(text, text + NUMBER_TEXT_SIZE - 1, sqlite3_column_int64(stmt, column));
   *end.ptr = 0;
   return static_cast<size_t>(end.ptr - text);
}

static void AppendCell(Result *r, sqlite3_stmt *stmt, int column)
{
   int type = sqlite3_column_type(stmt, column);
   if (type == SQLITE_NULL)
   {
      r->offsets.push_back(-1);
      r->lengths.push_back(0);
      return;
   }
   char number[NUMBER_TEXT_SIZE];
   const void *data = number;
   size_t length;
   if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
   {
      length = NumberText(stmt, column, type, number);
   }
   else
   {
      data = (type == SQLITE_BLOB) ? sqlite3_column_blob(stmt, column) : sqlite3_column_text(stmt, column);
      length = static_cast<size_t>(sqlite3_column_bytes(stmt, column));
   }
   r->offsets.push_back(static_cast<ssize_t>(r->arena.size()));
   r->lengths.push_back(length);
   r->arena.append(static_cast<const char *>(data), length);
   r->arena.push_back(0);
}

// Steps the statement to its end, keeping the rows; the statement is reset.
static int CollectRows(sqlite3 *db, sqlite3_stmt *stmt, DBDRV_RESULT *result, char *errorText)
{
   auto r = new Result();
   int columns = sqlite3_column_count(stmt);
   for (int i = 0; i < columns; i++)
   {
      const char *name = sqlite3_column_name(stmt, i);
      r->columnNames.push_back((name != nullptr) ? name : "");
   }
   int rc;
   while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
   {
      for (int i = 0; i < columns; i++)
         AppendCell(r, stmt, i);
      r->rows++;
   }
   if (rc != SQLITE_DONE)
   {
      Fail(db, errorText);
      sqlite3_reset(stmt);
      delete r;
      return DBDRV_FAILURE;
   }
   sqlite3_reset(stmt);
   *result = r;
   return DBDRV_SUCCESS;
}

static int Select(DBDRV_CONNECTION conn, const char *sql, DBDRV_RESULT *result, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_stmt *stmt;
   if (sqlite3_prepare_v2(c->db, sql, -1, &stmt, nullptr) != SQLITE_OK)
      return Fail(c->db, errorText);
   int status = CollectRows(c->db, stmt, result, errorText);
   sqlite3_finalize(stmt);
   return status;
}

static int StartUnbuffered(sqlite3 *db, sqlite3_stmt *stmt, bool ownsStatement, DBDRV_UNBUFFERED_RESULT *result, char *errorText)
{
   *result = new UnbufferedResult{stmt, ownsStatement, {}};
   return DBDRV_SUCCESS;
}

static int SelectUnbuffered(DBDRV_CONNECTION conn, const char *sql, DBDRV_UNBUFFERED_RESULT *result, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_stmt *stmt;
   if (sqlite3_prepare_v2(c->db, sql, -1, &stmt, nullptr) != SQLITE_OK)
      return Fail(c->db, errorText);
   return StartUnbuffered(c->db, stmt, true, result, errorText);
}

static int Prepare(DBDRV_CONNECTION conn, const char *sql, int paramCount, bool reuse, DBDRV_STATEMENT *stmt, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_stmt *s;
   if (sqlite3_prepare_v3(c->db, sql, -1, reuse ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr) != SQLITE_OK)
      return Fail(c->db, errorText);
   *stmt = new Statement{s};
   return DBDRV_SUCCESS;
}

static int Execute(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_stmt *s = static_cast<Statement *>(stmt)->stmt;
   BindParameters(s, params, count);
   int rc;
   while ((rc = sqlite3_step(s)) == SQLITE_ROW)
      ;
   int status = (rc == SQLITE_DONE) ? DBDRV_SUCCESS : Fail(c->db, errorText);
   sqlite3_reset(s);
   return status;
}

static int SelectPrepared(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, DBDRV_RESULT *result,
                          char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_stmt *s = static_cast<Statement *>(stmt)->stmt;
   BindParameters(s, params, count);
   return CollectRows(c->db, s, result, errorText);
}

static int SelectPreparedUnbuffered(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count,
                                    DBDRV_UNBUFFERED_RESULT *result, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_stmt *s = static_cast<Statement *>(stmt)->stmt;
   BindParameters(s, params, count);
   return StartUnbuffered(c->db, s, false, result, errorText);
}

static void FreeStatement(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt)
{
   auto s = static_cast<Statement *>(stmt);
   sqlite3_finalize(s->stmt);
   delete s;
}

// IMMEDIATE takes the write lock at once: a deferred transaction that later
// needs to write can fail with "database is locked" without waiting.
static int Begin(DBDRV_CONNECTION conn, char *errorText)
{
   return Query(conn, "BEGIN IMMEDIATE", errorText);
}

static int Commit(DBDRV_CONNECTION conn, char *errorText)
{
   return Query(conn, "COMMIT", errorText);
}

static int Rollback(DBDRV_CONNECTION conn, char *errorText)
{
   return Query(conn, "ROLLBACK", errorText);
}

static int GetNumRows(DBDRV_RESULT result)
{
   return static_cast<Result *>(result)->rows;
}

static int GetNumColumns(DBDRV_RESULT result)
{
   return static_cast<int>(static_cast<Result *>(result)->columnNames.size());
}

static const char *GetColumnName(DBDRV_RESULT result, int column)
{
   return static_cast<Result *>(result)->columnNames[column].c_str();
}

static size_t CellIndex(Result *r, int row, int column)
{
   return static_cast<size_t>(row) * r->columnNames.size() + column;
}

static const char *GetField(DBDRV_RESULT result, int row, int column)
{
   auto r = static_cast<Result *>(result);
   ssize_t offset = r->offsets[CellIndex(r, row, column)];
   return (offset < 0) ? nullptr : r->arena.data() + offset;
}

static ssize_t CopyBytes(const void *data, size_t length, void *buffer, size_t size)
{
   if (buffer != nullptr)
      memcpy(buffer, data, std::min(length, size));
   return static_cast<ssize_t>(length);
}

static ssize_t GetBinary(DBDRV_RESULT result, int row, int column, void *buffer, size_t size)
{
   auto r = static_cast<Result *>(result);
   size_t index = CellIndex(r, row, column);
   if (r->offsets[index] < 0)
      return -1;
   return CopyBytes(r->arena.data() + r->offsets[index], r->lengths[index], buffer, size);
}

static void FreeResult(DBDRV_RESULT result)
{
   delete static_cast<Result *>(result);
}

static bool Fetch(DBDRV_UNBUFFERED_RESULT result)
{
   return sqlite3_step(static_cast<UnbufferedResult *>(result)->stmt) == SQLITE_ROW;
}

static int GetColumnCountUnbuffered(DBDRV_UNBUFFERED_RESULT result)
{
   return sqlite3_column_count(static_cast<UnbufferedResult *>(result)->stmt);
}

static const char *GetColumnNameUnbuffered(DBDRV_UNBUFFERED_RESULT result, int column)
{
   return sqlite3_column_name(static_cast<UnbufferedResult *>(result)->stmt, column);
}

static const char *GetFieldUnbuffered(DBDRV_UNBUFFERED_RESULT result, int column)
{
   auto r = static_cast<UnbufferedResult *>(result);
   if (sqlite3_column_type(r->stmt, column) == SQLITE_FLOAT)
   {
      r->doubles.resize(std::max(r->doubles.size(), static_cast<size_t>(column) + 1));
      char text[NUMBER_TEXT_SIZE];
      r->doubles[column].assign(text, NumberText(r->stmt, column, SQLITE_FLOAT, text));
      return r->doubles[column].c_str();
   }
   return reinterpret_cast<const char *>(sqlite3_column_text(r->stmt, column));
}

static ssize_t GetBinaryUnbuffered(DBDRV_UNBUFFERED_RESULT result, int column, void *buffer, size_t size)
{
   sqlite3_stmt *stmt = static_cast<UnbufferedResult *>(result)->stmt;
   if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
      return -1;
   const void *data = sqlite3_column_blob(stmt, column);
   return CopyBytes(data, static_cast<size_t>(sqlite3_column_bytes(stmt, column)), buffer, size);
}

static void FreeUnbufferedResult(DBDRV_UNBUFFERED_RESULT result)
{
   auto r = static_cast<UnbufferedResult *>(result);
   if (r->ownsStatement)
      sqlite3_finalize(r->stmt);
   else
      sqlite3_reset(r->stmt);
   delete r;
}

static const DBDRV_CALL_TABLE s_callTable = {
   OVDB_DRIVER_API_VERSION, "SQLITE", DB_SYNTAX_SQLITE, Initialize, Unload, Connect, Disconnect, Reconnect, Query, Select,
   SelectUnbuffered, Prepare, Execute, SelectPrepared, SelectPreparedUnbuffered, FreeStatement, Begin, Commit, Rollback, GetNumRows,
   GetNumColumns, GetColumnName, GetField, GetBinary, FreeResult, Fetch, GetColumnCountUnbuffered, GetColumnNameUnbuffered,
   GetFieldUnbuffered, GetBinaryUnbuffered, FreeUnbufferedResult, nullptr, nullptr, nullptr, nullptr, nullptr};

extern "C" __attribute__((visibility("default"))) const DBDRV_CALL_TABLE *OVDBDriverGetCallTable()
{
   return &s_callTable;
}
