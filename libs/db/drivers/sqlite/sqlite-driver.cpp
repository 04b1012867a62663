// SQLite driver ("sqlite.ddr"). The database argument of a connection is the
// file path; the file must exist (an empty file is a new database), so a
// mistyped or deleted path fails instead of turning into an empty database.
// The journal files SQLite creates take the mode of the database file. Every
// connection runs in WAL mode with a busy time-out, so readers and one writer
// from several connections do not fail on locks; the write transactions of
// this process take turns before they meet that time-out and run on one
// connection of the file (sqlite-file-writer.h). What runs outside them stays
// on the connection's own.
#include "sqlite-file-writer.h"

#include <ovdbdrv.h>
#include <sqlite3.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#define DB_SYNTAX_SQLITE 4

namespace
{
constexpr int BUSY_TIMEOUT_MS = 30000;

struct Connection
{
   sqlite3 *own;
   std::shared_ptr<SQLiteFileWriter> writer;
   bool holdsWriteTurn = false;
   // Whether the transaction that holds the turn runs on the writer's
   // connection: not when it began on this connection's own by text.
   bool onWriter = false;
   // Results still read from the writer's connection keep the turn, as the
   // next writer would begin on a connection still reading.
   int openWriterResults = 0;
   int64_t affectedRows = 0; // by the last execute
};

// Prepared on each connection the first time it runs there: a statement
// prepared in a write transaction may name a table the transaction made.
struct Statement
{
   std::string sql;
   bool reuse;
   sqlite3_stmt *own = nullptr;
   sqlite3_stmt *onWriter = nullptr;
};

constexpr size_t NUMBER_TEXT_SIZE = 32;

// A number keeps its value, so a number reader takes it as it is; its text
// is made only when asked for, once.
struct Cell
{
   int type; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
   int text; // a number's text in numberTexts, -1 until made
   union
   {
      int64_t integer;
      double real;
      size_t offset; // of a text or blob in the arena
   };
   size_t length;
};

// A whole result copied out of the statement: texts and blobs live in one
// arena; the texts made for numbers each in a block of their own, which
// stays where it is while more are made.
struct Result
{
   std::vector<std::string> columnNames;
   std::vector<Cell> cells;
   std::string arena;
   std::vector<std::unique_ptr<char[]>> numberTexts;
   int rows = 0;
};

struct UnbufferedResult
{
   sqlite3_stmt *stmt;
   bool ownsStatement; // prepared statements are reset, not finalized
   Connection *holdsTurnOf;          // the connection whose turn this result keeps, or null
   std::vector<std::string> doubles; // text of REAL cells of the current row
};
} // namespace

// Where the connection's statements run now.
static sqlite3 *CurrentDb(const Connection *c)
{
   return c->onWriter ? c->writer->db() : c->own;
}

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

// A database in WAL mode says so in its header (the write and read versions,
// bytes 18 and 19, are 2), and every connection to it then runs in WAL mode
// without being told. Setting the mode reads the whole schema, whose cost
// grows faster than the number of tables, on every connection opened. The
// header is read through the connection's own file: opening and closing
// another descriptor of the file would drop every lock this process holds
// on it, and let other processes write under its readers and writers.
static bool IsInWalMode(sqlite3 *db)
{
   sqlite3_file *file = nullptr;
   if ((sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK) || (file == nullptr) ||
       (file->pMethods == nullptr))
      return false;
   unsigned char versions[2];
   return (file->pMethods->xRead(file, versions, sizeof(versions), 18) == SQLITE_OK) && (versions[0] == 2) && (versions[1] == 2);
}

static sqlite3 *OpenFile(const char *path, int threading, char *errorText)
{
   sqlite3 *db = nullptr;
   if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | threading, nullptr) != SQLITE_OK)
   {
      snprintf(errorText, DBDRV_ERROR_TEXT_SIZE, "%s", (db != nullptr) ? sqlite3_errmsg(db) : "out of memory");
      sqlite3_close(db);
      return nullptr;
   }
   sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
   if (!IsInWalMode(db) && (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK))
   {
      Fail(db, errorText);
      sqlite3_close(db);
      return nullptr;
   }
   return db;
}

// The writer's connection is serialized: while one connection writes on it,
// others may finalize their statements there.
static DBDRV_CONNECTION Connect(const char *server, const char *login, const char *password, const char *database, const char *schema,
                                char *errorText)
{
   sqlite3 *db = OpenFile(database, SQLITE_OPEN_NOMUTEX, errorText);
   if (db == nullptr)
      return nullptr;
   const char *path = sqlite3_db_filename(db, "main");
   std::shared_ptr<SQLiteFileWriter> writer =
       SQLiteFileWriter::ofFile(path, [&] { return OpenFile(path, SQLITE_OPEN_FULLMUTEX, errorText); });
   if (writer == nullptr)
   {
      sqlite3_close(db);
      return nullptr;
   }
   return new Connection{db, std::move(writer)};
}

// A transaction ends with COMMIT or ROLLBACK in any form, or with a failure
// that makes SQLite roll it back itself.
static void EndWriteTurnIfDone(Connection *c)
{
   if (c->holdsWriteTurn && c->openWriterResults == 0 && sqlite3_get_autocommit(CurrentDb(c)))
   {
      c->holdsWriteTurn = false;
      c->onWriter = false;
      c->writer->turn().give();
      c->writer->checkpointIfDue(c->own);
   }
}

// A transaction left open is rolled back, as closing its connection would:
// the next writer must not find it.
static void Disconnect(DBDRV_CONNECTION conn)
{
   auto c = static_cast<Connection *>(conn);
   if (c->holdsWriteTurn)
   {
      if (c->onWriter && !sqlite3_get_autocommit(c->writer->db()))
         sqlite3_exec(c->writer->db(), "ROLLBACK", nullptr, nullptr, nullptr);
      c->writer->turn().give();
   }
   sqlite3_close_v2(c->own);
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
   sqlite3 *db = CurrentDb(c);
   int status = (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) ? DBDRV_SUCCESS : Fail(db, errorText);
   EndWriteTurnIfDone(c);
   return status;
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

static size_t TerminateText(char *text, std::to_chars_result end)
{
   *end.ptr = 0;
   return static_cast<size_t>(end.ptr - text);
}

// The text of an INTEGER or REAL value, written here rather than asked of
// SQLite, which would convert its copy of the cell first. SQLite renders
// REAL values with 15 digits, which does not read back as the same double;
// 17 digits do (printf's "%.17g", made by to_chars in a fraction of
// printf's time).
static size_t NumberText(double value, char *text)
{
   return TerminateText(text, std::to_chars(text, text + NUMBER_TEXT_SIZE - 1, value, std::chars_format::general, 17));
}

static size_t NumberText(int64_t value, char *text)
{
   return TerminateText(text, std::to_chars(text, text + NUMBER_TEXT_SIZE - 1, value));
}

// The cell's type and, for a number, its value, asked for in the cell's own
// type so that SQLite converts nothing.
static Cell CellValue(sqlite3_stmt *stmt, int column)
{
   Cell cell;
   cell.type = sqlite3_column_type(stmt, column);
   cell.text = -1;
   cell.length = 0;
   if (cell.type == SQLITE_INTEGER)
      cell.integer = sqlite3_column_int64(stmt, column);
   else if (cell.type == SQLITE_FLOAT)
      cell.real = sqlite3_column_double(stmt, column);
   return cell;
}

static void AppendCell(Result *r, sqlite3_stmt *stmt, int column)
{
   Cell &cell = r->cells.emplace_back(CellValue(stmt, column));
   if (cell.type != SQLITE_TEXT && cell.type != SQLITE_BLOB)
      return;
   const void *data = (cell.type == SQLITE_BLOB) ? sqlite3_column_blob(stmt, column) : sqlite3_column_text(stmt, column);
   cell.offset = r->arena.size();
   cell.length = static_cast<size_t>(sqlite3_column_bytes(stmt, column));
   r->arena.append(static_cast<const char *>(data), cell.length);
   r->arena.push_back(0);
}

// Room for the cells of this many rows from the start saves the many small
// growths of a short result.
constexpr size_t FIRST_ROWS = 32;

// Steps the statement to its end, keeping the rows; the statement is reset.
static int CollectRows(sqlite3 *db, sqlite3_stmt *stmt, DBDRV_RESULT *result, char *errorText)
{
   auto r = new Result();
   int columns = sqlite3_column_count(stmt);
   r->columnNames.reserve(columns);
   r->cells.reserve(static_cast<size_t>(columns) * FIRST_ROWS);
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
   sqlite3 *db = CurrentDb(static_cast<Connection *>(conn));
   sqlite3_stmt *stmt;
   if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
      return Fail(db, errorText);
   int status = CollectRows(db, stmt, result, errorText);
   sqlite3_finalize(stmt);
   return status;
}

static int StartUnbuffered(Connection *c, sqlite3_stmt *stmt, bool ownsStatement, DBDRV_UNBUFFERED_RESULT *result)
{
   Connection *holdsTurnOf = nullptr;
   if (sqlite3_db_handle(stmt) != c->own)
   {
      holdsTurnOf = c;
      c->openWriterResults++;
   }
   *result = new UnbufferedResult{stmt, ownsStatement, holdsTurnOf, {}};
   return DBDRV_SUCCESS;
}

static int SelectUnbuffered(DBDRV_CONNECTION conn, const char *sql, DBDRV_UNBUFFERED_RESULT *result, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3 *db = CurrentDb(c);
   sqlite3_stmt *stmt;
   if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
      return Fail(db, errorText);
   return StartUnbuffered(c, stmt, true, result);
}

static unsigned int PrepareFlags(bool reuse)
{
   return reuse ? SQLITE_PREPARE_PERSISTENT : 0;
}

// The statement where the connection's statements run now; null on failure.
static sqlite3_stmt *CurrentStatement(Connection *c, Statement *s, char *errorText)
{
   sqlite3 *db = CurrentDb(c);
   sqlite3_stmt **prepared = (db == c->own) ? &s->own : &s->onWriter;
   if (*prepared == nullptr && sqlite3_prepare_v3(db, s->sql.c_str(), -1, PrepareFlags(s->reuse), prepared, nullptr) != SQLITE_OK)
   {
      Fail(db, errorText);
      return nullptr;
   }
   return *prepared;
}

static int Prepare(DBDRV_CONNECTION conn, const char *sql, int paramCount, bool reuse, DBDRV_STATEMENT *stmt, char *errorText)
{
   auto s = new Statement{sql, reuse};
   if (CurrentStatement(static_cast<Connection *>(conn), s, errorText) == nullptr)
   {
      delete s;
      return DBDRV_FAILURE;
   }
   *stmt = s;
   return DBDRV_SUCCESS;
}

static int Execute(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_stmt *s = CurrentStatement(c, static_cast<Statement *>(stmt), errorText);
   if (s == nullptr)
      return DBDRV_FAILURE;
   BindParameters(s, params, count);
   int rc;
   while ((rc = sqlite3_step(s)) == SQLITE_ROW)
      ;
   int status = (rc == SQLITE_DONE) ? DBDRV_SUCCESS : Fail(sqlite3_db_handle(s), errorText);
   if (status == DBDRV_SUCCESS)
      c->affectedRows = sqlite3_changes64(sqlite3_db_handle(s));
   sqlite3_reset(s);
   EndWriteTurnIfDone(c);
   return status;
}

static int64_t GetAffectedRows(DBDRV_CONNECTION conn)
{
   return static_cast<Connection *>(conn)->affectedRows;
}

static int SelectPrepared(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, DBDRV_RESULT *result,
                          char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_stmt *s = CurrentStatement(c, static_cast<Statement *>(stmt), errorText);
   if (s == nullptr)
      return DBDRV_FAILURE;
   BindParameters(s, params, count);
   return CollectRows(sqlite3_db_handle(s), s, result, errorText);
}

static int SelectPreparedUnbuffered(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count,
                                    DBDRV_UNBUFFERED_RESULT *result, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   sqlite3_stmt *s = CurrentStatement(c, static_cast<Statement *>(stmt), errorText);
   if (s == nullptr)
      return DBDRV_FAILURE;
   BindParameters(s, params, count);
   return StartUnbuffered(c, s, false, result);
}

static void FreeStatement(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt)
{
   auto s = static_cast<Statement *>(stmt);
   sqlite3_finalize(s->own);
   sqlite3_finalize(s->onWriter);
   delete s;
}

// IMMEDIATE takes the write lock at once: a deferred transaction that later
// needs to write can fail with "database is locked" without waiting. The
// process's turn is waited for as long as SQLite's busy handler would,
// except by the thread that holds it for a transaction on another
// connection: that one would wait for itself, and SQLite lets no second
// transaction commit beside the first. Its text is not SQLite's busy text,
// which writers take for a moment's contention and try again.
static int Begin(DBDRV_CONNECTION conn, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   if (!c->holdsWriteTurn)
   {
      if (c->writer->turn().heldByCallingThread())
      {
         snprintf(errorText, DBDRV_ERROR_TEXT_SIZE,
                  "transaction refused: this thread already holds a write transaction of the database on another connection");
         return DBDRV_FAILURE;
      }
      if (!c->writer->turn().take(BUSY_TIMEOUT_MS))
      {
         snprintf(errorText, DBDRV_ERROR_TEXT_SIZE, "database is locked");
         return DBDRV_FAILURE;
      }
      c->holdsWriteTurn = true;
      c->onWriter = (c->writer->db() != nullptr) && sqlite3_get_autocommit(c->own);
   }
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

static Cell &CellAt(Result *r, int row, int column)
{
   return r->cells[static_cast<size_t>(row) * r->columnNames.size() + column];
}

static const char *NumberCellText(Result *r, Cell &cell)
{
   if (cell.text < 0)
   {
      cell.text = static_cast<int>(r->numberTexts.size());
      char *text = r->numberTexts.emplace_back(new char[NUMBER_TEXT_SIZE]).get();
      cell.length = (cell.type == SQLITE_FLOAT) ? NumberText(cell.real, text) : NumberText(cell.integer, text);
   }
   return r->numberTexts[cell.text].get();
}

static const char *GetField(DBDRV_RESULT result, int row, int column)
{
   auto r = static_cast<Result *>(result);
   Cell &cell = CellAt(r, row, column);
   switch (cell.type)
   {
   case SQLITE_NULL:
      return nullptr;
   case SQLITE_INTEGER:
   case SQLITE_FLOAT:
      return NumberCellText(r, cell);
   default:
      return r->arena.data() + cell.offset;
   }
}

static int CellKind(const Cell &cell, int64_t *integer, double *real)
{
   switch (cell.type)
   {
   case SQLITE_NULL:
      return DBDRV_CELL_NULL;
   case SQLITE_INTEGER:
      *integer = cell.integer;
      return DBDRV_CELL_INTEGER;
   case SQLITE_FLOAT:
      *real = cell.real;
      return DBDRV_CELL_REAL;
   default:
      return DBDRV_CELL_TEXT;
   }
}

static int GetFieldNumber(DBDRV_RESULT result, int row, int column, int64_t *integer, double *real)
{
   return CellKind(CellAt(static_cast<Result *>(result), row, column), integer, real);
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
   const char *data = GetField(result, row, column);
   if (data == nullptr)
      return -1;
   return CopyBytes(data, CellAt(r, row, column).length, buffer, size);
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
      r->doubles[column].assign(text, NumberText(sqlite3_column_double(r->stmt, column), text));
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

static int GetFieldNumberUnbuffered(DBDRV_UNBUFFERED_RESULT result, int column, int64_t *integer, double *real)
{
   return CellKind(CellValue(static_cast<UnbufferedResult *>(result)->stmt, column), integer, real);
}

static void FreeUnbufferedResult(DBDRV_UNBUFFERED_RESULT result)
{
   auto r = static_cast<UnbufferedResult *>(result);
   if (r->ownsStatement)
      sqlite3_finalize(r->stmt);
   else
      sqlite3_reset(r->stmt);
   if (r->holdsTurnOf != nullptr)
   {
      r->holdsTurnOf->openWriterResults--;
      EndWriteTurnIfDone(r->holdsTurnOf);
   }
   delete r;
}

// clang-format off
static const DBDRV_CALL_TABLE s_callTable = {
   OVDB_DRIVER_API_VERSION, "SQLITE", DB_SYNTAX_SQLITE, Initialize, Unload, Connect, Disconnect, Reconnect, Query, Select,
   SelectUnbuffered, Prepare, Execute, SelectPrepared, SelectPreparedUnbuffered, FreeStatement, Begin, Commit, Rollback, GetNumRows,
   GetNumColumns, GetColumnName, GetField, GetBinary, FreeResult, Fetch, GetColumnCountUnbuffered, GetColumnNameUnbuffered,
   GetFieldUnbuffered, GetBinaryUnbuffered, FreeUnbufferedResult, nullptr, nullptr, nullptr, nullptr, nullptr, GetFieldNumber,
   GetFieldNumberUnbuffered, GetAffectedRows};
// clang-format on

extern "C" __attribute__((visibility("default"))) const DBDRV_CALL_TABLE *OVDBDriverGetCallTable()
{
   return &s_callTable;
}
