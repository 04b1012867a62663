// What the parts of libovdb share: the records behind the opaque handles and
// the accounting every statement passes through. Not installed.
#pragma once

#include <ovdb.h>
#include <ovdbdrv.h>
#include <ovmutex.h>
#include <ovunicode-string.h>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TableCatalogue;

struct db_driver_t
{
   const DBDRV_CALL_TABLE *calls;
   void *module;
   DBEventHandler eventHandler;
   void *eventContext;
};

// Looks a text up without copying it into a string of its own.
struct StatementTextHash
{
   using is_transparent = void;
   size_t operator()(std::wstring_view text) const { return std::hash<std::wstring_view>{}(text); }
};

struct StatementKeyHash
{
   size_t operator()(const DBStatementKey &key) const
   {
      return std::hash<const void *>{}(key.family) ^ std::hash<uint64_t>{}(key.shape * 0x9E3779B97F4A7C15ull);
   }
};

struct StatementKeyEqual
{
   bool operator()(const DBStatementKey &a, const DBStatementKey &b) const { return a.family == b.family && a.shape == b.shape; }
};

// The mutex is recursive: helpers that run several statements hold it across
// them, and each statement takes it again.
struct db_handle_t
{
   db_driver_t *driver;
   DBDRV_CONNECTION connection;
   Mutex mutex;
   int transactionLevel = 0;
   bool reconnectEnabled = true;
   // A restore given up at a DBReconnectLimit: the next statement restores first.
   bool lost = false;
   // Statements of DBPrepareCached by their text or their key, freed with
   // the connection.
   std::unordered_map<std::wstring, db_statement_t *, StatementTextHash, std::equal_to<>> cachedStatements;
   std::unordered_map<DBStatementKey, db_statement_t *, StatementKeyHash, StatementKeyEqual> keyedStatements;
   // The open pipeline: the sources of the executions sent, and its first
   // failure (status and text) once one is known.
   std::vector<std::wstring> pipelined;
   int pipelineStatus = 0;
   std::string pipelineError;
   bool commitPipelined = false; // the pipeline ends the transaction when it succeeds
   bool beginPipelined = false;  // the pipeline's first execution begins the transaction
   bool pipelineBeginFailed = false;
   // What DBAfterCommit deferred until the outermost commit.
   std::vector<std::function<void()>> afterCommit;
   // The table set of the database, shared by the connections of the pool;
   // null on other connections, whose checks ask the database.
   std::shared_ptr<TableCatalogue> catalogue;
};

// Parameters are converted to the driver's form when bound, so executing a
// statement hands the driver a ready array. Texts converted to UTF-8 live in
// texts (kept between executions so a batch does not allocate per row);
// heap values the library took over are in owned.
struct db_statement_t
{
   db_handle_t *connection;
   DBDRV_STATEMENT statement;
   wchar_t *source;
   std::vector<DBDRV_PARAM> params;
   std::vector<std::string> texts;
   std::vector<void *> owned;
   bool cached = false; // owned by the connection's cache
};

struct db_result_t
{
   const DBDRV_CALL_TABLE *calls;
   DBDRV_RESULT result;
};

struct db_unbuffered_result_t
{
   db_handle_t *connection; // locked until the result is freed
   DBDRV_UNBUFFERED_RESULT result;
};

// Frees the statements of DBPrepareCached, before the connection closes.
void FreeCachedStatements(db_handle_t *hdb);
void SetErrorText(wchar_t *buffer, const char *utf8);
// Start time of a statement in milliseconds, or 0 when neither the trace nor
// the long-running report needs durations (saves two clock reads per statement).
int64_t StatementStartTime();

// Counts, traces and reports one finished statement; on a lost connection it
// tells the event handler and brings the connection back when allowed.
// Called with the connection locked.
void CompleteStatement(db_handle_t *hdb, const wchar_t *query, bool isSelect, int64_t startTime, int status, const char *errorText);
// Called with the connection's mutex held before a statement goes to the
// driver, so that statement does not meet a loss another thread gave up on.
void RestoreConnectionLeftLost(db_handle_t *hdb);

// Runs one driver call (int call(char *errorText) giving a DBDRV_STATUS)
// under the connection lock with the accounting above; a failure's text goes
// to errorText when given. An unbuffered select keeps the lock when it
// succeeds, because its result reads from the connection until freed.
template <typename DriverCall>
int RunStatement(db_handle_t *hdb, const wchar_t *query, bool isSelect, wchar_t *errorText, bool keepLockOnSuccess, DriverCall call)
{
   char error[DBDRV_ERROR_TEXT_SIZE];
   error[0] = 0;
   hdb->mutex.lock();
   RestoreConnectionLeftLost(hdb);
   int64_t start = StatementStartTime();
   int status = call(error);
   CompleteStatement(hdb, query, isSelect, start, status, error);
   if (status != DBDRV_SUCCESS)
      SetErrorText(errorText, error);
   if (!keepLockOnSuccess || status != DBDRV_SUCCESS)
      hdb->mutex.unlock();
   return status;
}

// Plain SQL identifier: a letter or underscore, then letters, digits and
// underscores; at most 63 characters.
bool IsValidIdentifier(const wchar_t *name);
// Comma-separated identifiers, blanks allowed around each.
bool IsValidIdentifierList(const wchar_t *names);

// Number of "?" placeholders outside quoted text and comments.
int CountPlaceholders(const char *sql);

void RunSessionInitCallback(db_handle_t *hdb);
