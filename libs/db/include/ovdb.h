// libovdb: the one way every component reaches a database. A driver module
// (".ddr") speaks one database engine; this library loads it, opens
// connections, runs literal and prepared SQL, gives results, keeps the
// connection pool, reconnects lost connections and counts and traces queries.
//
// Thread-safety: a connection serialises its own calls, so two threads may
// share one, but a transaction belongs to whoever began it; results and
// statements belong to the thread that made them. An unbuffered result keeps
// its connection locked until DBFreeResult. Loader, pool, counters and trace
// settings are safe from any thread.
//
// Lost connections: the statement that meets a lost server connection fails;
// before it returns, the event callback hears "connection lost" and "query
// failed", the connection is brought back (retrying with back-off until the
// server answers, unless DBEnableReconnect turned that off) and the callback
// hears "connection restored". A transaction open at the loss is gone: its
// DBCommit fails. A thread that answers a client may bound that wait with a
// DBReconnectLimit: past it the statement fails with the connection still
// lost, and the connection's next statement, on any thread, restores it first.
//
// Text: wide (wchar_t) at this interface, UTF-8 towards the database. Heap
// values handed out are released with MemFree; results and statements with
// DBFreeResult / DBFreeStatement.
#pragma once

#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovsharedstring.h>
#include <ovstring.h>
#include <ovtypes.h>
#include <ovuuid.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct db_driver_t;
struct db_handle_t;
struct db_statement_t;
struct db_result_t;
struct db_unbuffered_result_t;
class Table;
class StringMap;

#define DBDRV_MAX_ERROR_TEXT 1024

// Dialect codes held in g_dbSyntax.
#define DB_SYNTAX_UNKNOWN -1
#define DB_SYNTAX_MYSQL 0
#define DB_SYNTAX_PGSQL 1
#define DB_SYNTAX_MSSQL 2
#define DB_SYNTAX_ORACLE 3
#define DB_SYNTAX_SQLITE 4
#define DB_SYNTAX_DB2 5
#define DB_SYNTAX_INFORMIX 6
#define DB_SYNTAX_TSDB 7

// Dialect of the server database; -1 until the start-up sets it.
extern int g_dbSyntax;

// SQL types of bound parameters.
#define DB_SQLTYPE_VARCHAR 0
#define DB_SQLTYPE_INTEGER 1
#define DB_SQLTYPE_BIGINT 2
#define DB_SQLTYPE_DOUBLE 3
#define DB_SQLTYPE_TEXT 4 // long text, or binary when bound as bytes

// C types of bound values (the general DBBind form).
#define DB_CTYPE_STRING 0 // const wchar_t*
#define DB_CTYPE_INT32 1
#define DB_CTYPE_UINT32 2
#define DB_CTYPE_INT64 3
#define DB_CTYPE_UINT64 4
#define DB_CTYPE_DOUBLE 5
#define DB_CTYPE_UTF8_STRING 6 // const char*, UTF-8

// Who owns a bound value.
#define DB_BIND_STATIC 0    // caller keeps it alive until the statement runs
#define DB_BIND_TRANSIENT 1 // library copies it at bind time
#define DB_BIND_DYNAMIC 2   // library takes over a heap (malloc) value and frees it

// Events passed to the driver event callback.
#define DBEVENT_CONNECTION_LOST 0
#define DBEVENT_CONNECTION_RESTORED 1
#define DBEVENT_QUERY_FAILED 2

typedef void (*DBEventHandler)(uint32_t event, const wchar_t *query, const wchar_t *errorText, bool connectionLost, void *context);
typedef void (*DBSessionInitCallback)(db_handle_t *hdb);
typedef void (*DBUtilityQueryTracer)(const wchar_t *query, bool failed, const wchar_t *errorText);

struct LIBOVDB_PERF_COUNTERS
{
   uint64_t selectQueries;
   uint64_t nonSelectQueries;
   uint64_t totalQueries;
   uint64_t longRunningQueries;
   uint64_t failedQueries;
};

// Set-up. DBLoadDriver takes a module name ("pgsql" or "pgsql.ddr" is looked
// up in the library folder; a path is used as given).
bool DBInit();
db_driver_t *DBLoadDriver(const wchar_t *module, const wchar_t *options, DBEventHandler eventHandler, void *context);
void DBUnloadDriver(db_driver_t *driver);
const char *DBGetDriverName(db_driver_t *driver);

// Null on failure, with the reason in errorText (DBDRV_MAX_ERROR_TEXT characters) when given.
// SQLite: database is the path of an existing file (an empty file is a new
// database; ":memory:" a private one), server is ignored. PostgreSQL: server is
// "host" or "host:port"; schema, when given, becomes the search path.
db_handle_t *DBConnect(db_driver_t *driver, const wchar_t *server, const wchar_t *database, const wchar_t *login,
                       const wchar_t *password, const wchar_t *schema, wchar_t *errorText);
void DBDisconnect(db_handle_t *hdb);
void DBSetSessionInitCallback(DBSessionInitCallback callback);
// A connection whose reconnection is off reports a lost connection and stays lost.
void DBEnableReconnect(db_handle_t *hdb, bool enabled);

// While it lives, a statement of the constructing thread that meets a lost
// connection tries to restore it for about timeoutMs at most, so a client
// waiting for the answer hears of the failure instead of waiting for the
// server. Scopes nest; the innermost bound holds. Not for writers that must
// wait for the server rather than drop what they carry.
class DBReconnectLimit
{
 public:
   explicit DBReconnectLimit(uint32_t timeoutMs);
   ~DBReconnectLimit();
   DBReconnectLimit(const DBReconnectLimit &) = delete;
   DBReconnectLimit &operator=(const DBReconnectLimit &) = delete;

 private:
   int64_t m_outerTimeoutMs;
};

// Dialect from metadata "Syntax"; when absent, the fallback name (may be
// null), else the driver's own dialect. Names: MYSQL, PGSQL, MSSQL, ORACLE,
// SQLITE, DB2, INFORMIX, TSDB (any case); -1 for another name.
int DBGetSyntax(db_handle_t *hdb, const wchar_t *fallback = nullptr);
bool DBGetSchemaVersion(db_handle_t *hdb, int32_t *major, int32_t *minor);

// Literal SQL.
bool DBQuery(db_handle_t *hdb, const wchar_t *query);
bool DBQueryEx(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText);
db_result_t *DBSelect(db_handle_t *hdb, const wchar_t *query);
db_result_t *DBSelectEx(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText);
db_unbuffered_result_t *DBSelectUnbuffered(db_handle_t *hdb, const wchar_t *query);
db_unbuffered_result_t *DBSelectUnbufferedEx(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText);

// Quoted, escaped literal; null gives NULL. maxSize > 0 cuts the text to that many characters.
String DBPrepareString(db_handle_t *hdb, const wchar_t *text, size_t maxSize = 0);
String DBPrepareStringUTF8(db_handle_t *hdb, const char *text, size_t maxSize = 0);

// True when a row of table has column = value. Table and column must be plain identifiers.
bool IsDatabaseRecordExist(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, uint32_t value);
bool IsDatabaseRecordExist(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, uint64_t value);
bool IsDatabaseRecordExist(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, const wchar_t *value);
// Runs a statement whose one parameter ("?") is an object's identifier; the
// statement is the connection's cached one (DBPrepareCached). Both 32-bit forms
// bind an integer, the 64-bit form a big integer, the text form a string the
// caller keeps until the call returns. False also when preparing fails.
bool ExecuteQueryOnObject(db_handle_t *hdb, uint32_t objectId, const wchar_t *query);
bool ExecuteQueryOnObject(db_handle_t *hdb, int32_t objectId, const wchar_t *query);
bool ExecuteQueryOnObject(db_handle_t *hdb, uint64_t objectId, const wchar_t *query);
bool ExecuteQueryOnObject(db_handle_t *hdb, const wchar_t *objectId, const wchar_t *query);
// The same for a select; null when it fails. The caller frees the result.
db_result_t *SelectOnObject(db_handle_t *hdb, uint32_t objectId, const wchar_t *query);
// A literal buffered select with every "{id}" of the text replaced by the id
// in decimal; null when it fails. The caller frees the result.
db_result_t *ExecuteSelectOnObject(db_handle_t *hdb, uint32_t objectId, const wchar_t *query);

// Prepared statements: "?" marks a parameter. Reuse asks the server to keep
// the plan for many executions. Null on failure.
db_statement_t *DBPrepare(db_handle_t *hdb, const wchar_t *query, bool reuse = false);
db_statement_t *DBPrepareEx(db_handle_t *hdb, const wchar_t *query, bool reuse, wchar_t *errorText);
void DBFreeStatement(db_statement_t *stmt);
// A prepared statement freed with its owner, on every way out of the scope.
struct DBStatementRelease
{
   void operator()(db_statement_t *stmt) const { DBFreeStatement(stmt); }
};
using DBStatementOwner = std::unique_ptr<db_statement_t, DBStatementRelease>;
// The connection's own prepared statement for this text, prepared for reuse
// on first use and kept until the connection closes, for statements run
// again and again (one per object saved). Its parameters start unbound;
// DBFreeStatement leaves it to the connection. Whoever holds the connection
// holds its cached statements: one use of a text at a time.
db_statement_t *DBPrepareCached(db_handle_t *hdb, const wchar_t *query);
// The same found by a key instead of by the text, for statements run so
// often that making their text each time shows: the caller looks its key up
// and makes and prepares the text only when the connection keeps none under
// it. The family is the address of an object of the caller's own, so that
// callers' keys never meet; the shape tells the family's statements apart
// and must follow from everything their text is made from.
struct DBStatementKey
{
   const void *family;
   uint64_t shape;
};
db_statement_t *DBFindCachedStatement(db_handle_t *hdb, const DBStatementKey &key); // null when none is kept
db_statement_t *DBPrepareCached(db_handle_t *hdb, const DBStatementKey &key, const wchar_t *query);
const wchar_t *DBGetStatementSource(db_statement_t *stmt);
// A digest of the values bind gives a statement of no connection (which
// takes any position and is never executed), mixed into the one given: for
// a caller that compares what it would write with what it wrote last.
// Equal values in equal positions give equal digests; a chain starts from
// DB_DIGEST_START.
constexpr uint64_t DB_DIGEST_START = 0xcbf29ce484222325ULL;
uint64_t DBDigestOfBinding(const std::function<void(db_statement_t *)> &bind, uint64_t digest);
// The steps of that digest, for a caller that mixes the values a row is
// bound from rather than the bound values: a word, or bytes with their length.
inline uint64_t DBDigestMixed(uint64_t digest, uint64_t word)
{
   digest = (digest ^ word) * 0x9e3779b97f4a7c15ULL;
   return digest ^ (digest >> 32);
}
uint64_t DBDigestMixedBytes(uint64_t digest, const void *data, size_t length);

// Positions count from 1. A value not bound before execution is NULL; a null text binds NULL.
void DBBind(db_statement_t *stmt, int pos, int sqlType, int cType, void *buffer, int bufferMode);
void DBBind(db_statement_t *stmt, int pos, int sqlType, const wchar_t *value, int bufferMode);
void DBBind(db_statement_t *stmt, int pos, int sqlType, const wchar_t *value, int bufferMode, int maxLen);
void DBBind(db_statement_t *stmt, int pos, int sqlType, int32_t value);
void DBBind(db_statement_t *stmt, int pos, int sqlType, uint32_t value);
void DBBind(db_statement_t *stmt, int pos, int sqlType, int64_t value);
void DBBind(db_statement_t *stmt, int pos, int sqlType, uint64_t value);
void DBBind(db_statement_t *stmt, int pos, int sqlType, double value);
// Bytes, stored as BLOB / bytea.
void DBBind(db_statement_t *stmt, int pos, int sqlType, const void *data, size_t size, int bufferMode);
// Value types bind their text forms (copied at bind time): a uuid its 36
// characters, an address its text without the mask (empty when invalid), a
// MAC address its colon-separated text.
void DBBind(db_statement_t *stmt, int pos, int sqlType, const uuid &value);
void DBBind(db_statement_t *stmt, int pos, int sqlType, const InetAddress &value);
void DBBind(db_statement_t *stmt, int pos, int sqlType, const MacAddress &value);

bool DBExecute(db_statement_t *stmt);
bool DBExecuteEx(db_statement_t *stmt, wchar_t *errorText);
// As DBExecute, and gives the number of rows the statement inserted,
// changed or deleted, so that a change of a row that is not there shows.
bool DBExecuteCounted(db_statement_t *stmt, int64_t *affectedRows);
// Prepares the statement, lets bind set its parameters and runs it once;
// false when it cannot be prepared or fails.
bool DBExecuteBound(db_handle_t *hdb, const wchar_t *query, const std::function<void(db_statement_t *)> &bind);
db_result_t *DBSelectPrepared(db_statement_t *stmt);
db_unbuffered_result_t *DBSelectPreparedUnbuffered(db_statement_t *stmt);

// A pipeline: statements executed one after another without waiting for
// each outcome where the driver can (PostgreSQL), so that many statements
// cost one round trip; elsewhere each runs at once. A statement may be
// bound again as soon as its execution is sent. DBEndPipeline waits for
// every execution sent since the pipeline began and is false when one
// failed, with the first failure's text; the executions after a failure do
// not run (DBExecutePipelined then returns false at once). Meant for
// statements without result rows inside a transaction, which a failure
// aborts on PostgreSQL. Until DBEndPipeline the connection runs nothing but
// these executions and the preparing of statements. beginFailed, when
// given, tells whether the failure was the begin of DBBeginPipelined: that
// transaction is then not open.
bool DBExecutePipelined(db_statement_t *stmt, wchar_t *errorText);
bool DBEndPipeline(db_handle_t *hdb, wchar_t *errorText, bool *beginFailed = nullptr);
// The transaction's begin as the first execution of a new pipeline,
// counted in nesting levels as DBBegin, so that on PostgreSQL a begin, its
// writes and its commit cost one round trip. Where the driver runs
// executions at once, and inside an open transaction, it is DBBegin. False
// when the begin is known to have failed already; a begin the server
// refuses fails the pipeline, and the executions after it do not run;
// either way DBEndPipeline still ends the pipeline. Right after
// DBCommitPipelined it begins the next transaction in the same pipeline, so
// that the server runs one transaction after the other while the caller
// sends; a failure then skips everything after it, and when DBEndPipeline
// is false the transactions before the failure may have been committed
// (the one open is there for DBRollback; beginFailed tells of the first
// begin only). The after-commit actions of such a chain run when the whole
// pipeline has succeeded.
bool DBBeginPipelined(db_handle_t *hdb, wchar_t *errorText);
// The transaction's commit as the pipeline's last execution, counted in
// nesting levels as DBCommit: it runs only when every execution before it
// in the pipeline succeeded. The transaction has ended when DBEndPipeline
// is true; when it is false the transaction is still open for DBRollback.
bool DBCommitPipelined(db_handle_t *hdb, wchar_t *errorText);

// COPY: rows for a "COPY table (columns) FROM STDIN" statement in the text
// copy format, each row its values separated by tabs and ended by a line
// feed; the fastest way many rows reach PostgreSQL. DBCopyBegin starts it
// (false where the driver has no COPY, as on SQLite); DBCopyPut sends rows,
// which the server takes while the caller makes more; DBCopyEnd ends it and
// is false when the server refused a row, which on PostgreSQL aborts the
// transaction, or abandons it with a reason. A copy that began must end
// before the connection runs anything else. Values go in through the
// appenders: texts escaped for the format (null writes NULL, maxLength > 0
// cuts to that many characters); numbers may be appended as digits.
bool DBCopyBegin(db_handle_t *hdb, const wchar_t *statement, wchar_t *errorText);
bool DBCopyPut(db_handle_t *hdb, const std::string &rows, wchar_t *errorText);
bool DBCopyEnd(db_handle_t *hdb, const wchar_t *abortReason, wchar_t *errorText);
void DBAppendCopyValue(std::string *row, const wchar_t *value, size_t maxLength = 0);
void DBAppendCopyValueUTF8(std::string *row, const char *value);

// Buffered results; rows and columns count from 0. A null buffer gives a heap
// copy (caller frees with MemFree), null for a NULL cell. Readers of numbers
// give 0 for NULL or out-of-range cells.
int DBGetNumRows(db_result_t *result);
int DBGetNumColumns(db_result_t *result);
bool DBGetColumnName(db_result_t *result, int column, wchar_t *buffer, size_t size);
bool DBIsNull(db_result_t *result, int row, int column);
wchar_t *DBGetField(db_result_t *result, int row, int column, wchar_t *buffer, size_t size);
char *DBGetFieldA(db_result_t *result, int row, int column, char *buffer, size_t size);
char *DBGetFieldUTF8(db_result_t *result, int row, int column, char *buffer, size_t size);
String DBGetFieldAsString(db_result_t *result, int row, int column);
// The cell's UTF-8 text as the driver holds it, without a copy: valid until
// the result is freed; null for a NULL cell. For readers of many rows.
const char *DBGetFieldUTF8View(db_result_t *result, int row, int column);
SharedString DBGetFieldAsSharedString(db_result_t *result, int row, int column); // null for a NULL cell
int32_t DBGetFieldInt32(db_result_t *result, int row, int column);
uint32_t DBGetFieldUInt32(db_result_t *result, int row, int column);
int64_t DBGetFieldInt64(db_result_t *result, int row, int column);
uint64_t DBGetFieldUInt64(db_result_t *result, int row, int column);
double DBGetFieldDouble(db_result_t *result, int row, int column);
// Bytes of a binary cell (BLOB / bytea): the full length, or -1 for NULL;
// at most size bytes are copied.
ssize_t DBGetFieldBinary(db_result_t *result, int row, int column, void *buffer, size_t size);
// Value types from their stored text forms; NULL or unparsable text gives the
// null uuid, InetAddress::INVALID or MacAddress::NONE.
uuid DBGetFieldGUID(db_result_t *result, int row, int column);
InetAddress DBGetFieldInetAddr(db_result_t *result, int row, int column);
MacAddress DBGetFieldMacAddr(db_result_t *result, int row, int column);
void DBFreeResult(db_result_t *result);
// Hands every row of the result to readRow, then frees it; false (nothing
// read) for a null result, the mark of a failed select.
bool DBReadRows(db_result_t *result, const std::function<void(db_result_t *, int)> &readRow);

// Fills an empty table (the caller's) from the result: a text column per
// result column, named as in the result, and a row per result row; NULL
// cells stay without text.
void DBResultToTable(db_result_t *result, Table *table);

// Unbuffered results: DBFetch moves to the next row (false at the end or on error).
bool DBFetch(db_unbuffered_result_t *result);
int DBGetColumnCount(db_unbuffered_result_t *result);
bool DBGetColumnName(db_unbuffered_result_t *result, int column, wchar_t *buffer, size_t size);
bool DBIsNull(db_unbuffered_result_t *result, int column);
wchar_t *DBGetField(db_unbuffered_result_t *result, int column, wchar_t *buffer, size_t size);
char *DBGetFieldA(db_unbuffered_result_t *result, int column, char *buffer, size_t size);
char *DBGetFieldUTF8(db_unbuffered_result_t *result, int column, char *buffer, size_t size);
int32_t DBGetFieldInt32(db_unbuffered_result_t *result, int column);
uint32_t DBGetFieldUInt32(db_unbuffered_result_t *result, int column);
int64_t DBGetFieldInt64(db_unbuffered_result_t *result, int column);
uint64_t DBGetFieldUInt64(db_unbuffered_result_t *result, int column);
double DBGetFieldDouble(db_unbuffered_result_t *result, int column);
ssize_t DBGetFieldBinary(db_unbuffered_result_t *result, int column, void *buffer, size_t size);
uuid DBGetFieldGUID(db_unbuffered_result_t *result, int column);
InetAddress DBGetFieldInetAddr(db_unbuffered_result_t *result, int column);
MacAddress DBGetFieldMacAddr(db_unbuffered_result_t *result, int column);
void DBFreeResult(db_unbuffered_result_t *result);

// Transactions nest: only the outermost DBCommit / DBRollback reaches the
// server, and a rollback at any level rolls the whole transaction back.
bool DBBegin(db_handle_t *hdb);
bool DBCommit(db_handle_t *hdb);
bool DBRollback(db_handle_t *hdb);
// Runs the action once the outermost transaction has committed (at once
// outside a transaction); a rollback or a failed commit drops it. For work
// outside the database that must not happen unless the rows are gone.
void DBAfterCommit(db_handle_t *hdb, std::function<void()> action);
// Runs the write inside a savepoint of the open transaction, released when
// it succeeds and rolled back to when it fails, so that on databases where
// a failed statement aborts the transaction (PostgreSQL) the rows before
// and after it survive. The write's result.
bool DBWriteInSavepoint(db_handle_t *hdb, const std::function<bool()> &write);

// Schema operations in the dialect of the connection. Table, column and index
// names must be plain identifiers; anything else fails without touching the
// database. True on success.
int DBIsTableExist(db_handle_t *hdb, const wchar_t *table); // 1 exists, 0 absent, -1 check failed
// Answers the connection's DBIsTableExist from a set of the table names read
// once, kept as the pool's connections keep theirs: for a caller that asks
// about many tables, where SQLite reads its whole schema for each check.
void DBKeepTableCatalogue(db_handle_t *hdb);
bool DBGetTableList(db_handle_t *hdb, StringList *tables);
bool DBGetColumnDataType(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, wchar_t *buffer, size_t size);
// Every column's type of the table, as DBGetColumnDataType gives it, keyed by
// the column's name with case ignored; false when the catalogue could not be read.
bool DBGetColumnDataTypes(db_handle_t *hdb, const wchar_t *table, StringMap *types);
bool DBDropPrimaryKey(db_handle_t *hdb, const wchar_t *table);
bool DBAddPrimaryKey(db_handle_t *hdb, const wchar_t *table, const wchar_t *columns);
bool DBDropIndex(db_handle_t *hdb, const wchar_t *table, const wchar_t *index);
bool DBRenameTable(db_handle_t *hdb, const wchar_t *oldName, const wchar_t *newName);
bool DBRenameColumn(db_handle_t *hdb, const wchar_t *table, const wchar_t *oldName, const wchar_t *newName);
bool DBResizeColumn(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, int newSize, bool nullable);
bool DBSetNotNullConstraint(db_handle_t *hdb, const wchar_t *table, const wchar_t *column);
bool DBRemoveNotNullConstraint(db_handle_t *hdb, const wchar_t *table, const wchar_t *column);
bool DBDropColumn(db_handle_t *hdb, const wchar_t *table, const wchar_t *column);
// Stores the rows of a table that has a primary key in the order of that key,
// so a range of the key is read from one B-tree: on SQLite the table is rebuilt
// WITHOUT ROWID unless it is so already; PostgreSQL keeps its tables as they are.
bool DBStoreInKeyOrder(db_handle_t *hdb, const wchar_t *table);
// The clause that ends a CREATE TABLE for that order in the dialect
// (" WITHOUT ROWID" on SQLite), empty in the others.
const wchar_t *DBKeyOrderClause(int syntax);

// The form a column is given: its type as the engine spells it, whether it
// refuses NULL, and the expression of the old value that gives the new one
// (empty: the value as it is). Rows holding NULL must be filled first.
struct DBColumnForm
{
   String column;
   String type;
   bool notNull;
   String conversion;
};
// Gives the table's columns their forms and, when primaryKey is not null,
// that primary key ("" for none), all in one change: one rebuild on SQLite,
// one ALTER TABLE on PostgreSQL. Conversions are the caller's own SQL text.
bool DBAlterTable(db_handle_t *hdb, const wchar_t *table, const std::vector<DBColumnForm> &columns, const wchar_t *primaryKey);

// Connection pool. Acquire never fails: it waits until a connection is free
// (the bounded form below excepted).
struct DBConnectionPoolInfo
{
   db_handle_t *handle;
   time_t acquireTime;
   char sourceFile[128];
   int sourceLine;
};

struct DBConnectionPoolStats
{
   int size;    // open connections
   int inUse;
   uint64_t opened; // connections opened since start-up
   uint64_t closed;
};

// Connections idle for cooldownTime seconds beyond the base set are closed,
// free connections at least maxLifetime seconds old are reopened; both are
// checked on every acquire and release. The session-init callback runs for
// each new connection and must not use the pool itself.
bool DBConnectionPoolStartup(db_driver_t *driver, const wchar_t *server, const wchar_t *database, const wchar_t *login,
                             const wchar_t *password, const wchar_t *schema, int baseSize, int maxSize, int cooldownTime,
                             int maxLifetime);
void DBConnectionPoolShutdown();
// Closes every free connection and reopens the base set; connections in use are recycled when released.
bool DBConnectionPoolReset();
db_handle_t *__DBConnectionPoolAcquireConnection(const char *sourceFile, int sourceLine);
#define DBConnectionPoolAcquireConnection() __DBConnectionPoolAcquireConnection(__FILE__, __LINE__)
// Null when no connection is free within the time: for callers that must not
// wait for ever on a database that stopped answering (shutdown).
db_handle_t *__DBConnectionPoolAcquireConnectionWithin(uint32_t timeoutMs, const char *sourceFile, int sourceLine);
#define DBConnectionPoolAcquireConnectionWithin(timeoutMs) __DBConnectionPoolAcquireConnectionWithin(timeoutMs, __FILE__, __LINE__)
// Waits as long as it takes while the process runs; once its shutdown has
// begun, only stopWaitMs more, then null: for work a stop may still find
// waiting, so that a database that gives no connection does not hold the stop.
db_handle_t *__DBConnectionPoolAcquireConnectionUnlessStopping(uint32_t stopWaitMs, const char *sourceFile, int sourceLine);
#define DBConnectionPoolAcquireConnectionUnlessStopping(stopWaitMs) \
   __DBConnectionPoolAcquireConnectionUnlessStopping(stopWaitMs, __FILE__, __LINE__)
void DBConnectionPoolReleaseConnection(db_handle_t *hdb);
// Runs the write in a transaction of its own on a pooled connection and
// commits it; false (rolled back) when the write or the commit fails.
bool DBRunInTransaction(const std::function<bool(db_handle_t *)> &write);
// Connections in use, oldest first.
std::vector<DBConnectionPoolInfo> DBConnectionPoolGetConnectionList();
void DBConnectionPoolGetStats(DBConnectionPoolStats *stats);

// In-memory SQLite database for start-up caches. DBCacheTable copies the
// columns ("*" or a comma-separated list) of table from source into cache,
// keyed by keyColumns; integerColumns (null-terminated list, may be null)
// names the columns stored as integers.
db_handle_t *DBOpenInMemoryDatabase();
void DBCloseInMemoryDatabase(db_handle_t *hdb);
bool DBCacheTable(db_handle_t *cache, db_handle_t *source, const wchar_t *table, const wchar_t *keyColumns, const wchar_t *columns,
                  const wchar_t *const *integerColumns);

// Diagnostics. A failed statement is logged as an error (tag "db") with its
// password literals masked, unless a utility tracer is set: a program that
// shows failures itself gets them there instead.
void DBEnableQueryTrace(bool enabled);
bool DBIsQueryTraceEnabled();
void DBSetLongRunningThreshold(uint32_t milliseconds); // 0 turns it off
void DBGetPerfCounters(LIBOVDB_PERF_COUNTERS *counters);
void DBSetUtilityQueryTracer(DBUtilityQueryTracer tracer);
// Statements that failed on the calling thread so far; two readings tell
// whether the work between them had failures.
uint64_t DBGetThreadFailedQueryCount();

// The statement with the content of every password literal replaced by
// "***": a literal after "password =" (any column whose name ends in
// "password"), after the keyword PASSWORD or IDENTIFIED BY, and the values
// of such columns in INSERT ... (columns) VALUES (...). Anything shown or
// logged that may carry a password goes through it.
String MaskPasswordLiterals(const wchar_t *query);
