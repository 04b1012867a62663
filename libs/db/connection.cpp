// Connections: opening, closing, session set-up and transactions.
#include "dbinternal.h"
#include <ovlog.h>
#include <atomic>

// Opens and closes database handles and keeps a nesting count of transactions on each one. Only
// the outermost begin and commit reach the driver, through a shared helper that adds the statement
// accounting. Actions queued during a transaction wait on the handle until that outermost commit
// succeeds, and a rollback discards them.
int g_dbSyntax = DB_SYNTAX_UNKNOWN;

static std::atomic<DBSessionInitCallback> s_sessionInitCallback;

bool DBInit()
{
   return true;
}

void DBSetSessionInitCallback(DBSessionInitCallback callback)
{
   s_sessionInitCallback = callback;
}

void RunSessionInitCallback(db_handle_t *hdb)
{
   // Copied once, so the null test and the call see the same pointer even if another thread
   // changes the callback in between.
   DBSessionInitCallback callback = s_sessionInitCallback;
   if (callback != nullptr)
      callback(hdb);
}

db_handle_t *DBConnect(db_driver_t *driver, const wchar_t *server, const wchar_t *database, const wchar_t *login,
                       const wchar_t *password, const wchar_t *schema, wchar_t *errorText)
{
   char error[DBDRV_ERROR_TEXT_SIZE];
   error[0] = 0;
   DBDRV_CONNECTION connection = driver->calls->connect(WideToUTF8(server).c_str(), WideToUTF8(login).c_str(), WideToUTF8(password).c_str(),
                                                        WideToUTF8(database).c_str(), WideToUTF8(schema).c_str(), error);
   if (connection == nullptr)
   {
      SetErrorText(errorText, error);
      ovlog_debug_tag(L"db.drv", 4, L"Cannot connect to database: %s", error);
      return nullptr;
   }
   auto hdb = new db_handle_t();
   hdb->driver = driver;
   hdb->connection = connection;
   // RestoreConnection runs the callback again after a reconnect, so session settings it makes
   // here are made on the new session too.
   RunSessionInitCallback(hdb);
   return hdb;
}

void DBDisconnect(db_handle_t *hdb)
{
   if (hdb == nullptr)
      return;
   // Cached statements belong to the connection and must go while it is still open.
   FreeCachedStatements(hdb);
   hdb->driver->calls->disconnect(hdb->connection);
   delete hdb;
}

void DBEnableReconnect(db_handle_t *hdb, bool enabled)
{
   LockGuardT<Mutex> lock(hdb->mutex);
   hdb->reconnectEnabled = enabled;
}

typedef int (*TransactionCall)(DBDRV_CONNECTION, char *);

// The caller holds the handle's mutex. A connection left lost is restored first, so the call does
// not go to a dead session.
static bool RunTransactionStatement(db_handle_t *hdb, TransactionCall call, const wchar_t *text)
{
   char error[DBDRV_ERROR_TEXT_SIZE];
   error[0] = 0;
   RestoreConnectionLeftLost(hdb);
   int64_t start = StatementStartTime();
   int status = call(hdb->connection, error);
   CompleteStatement(hdb, text, false, start, status, error);
   return status == DBDRV_SUCCESS;
}

bool DBBegin(db_handle_t *hdb)
{
   LockGuardT<Mutex> lock(hdb->mutex);
   // Nested begins only count: two begins give level 2, the first commit lowers it to 1 and sends
   // nothing, the second sends COMMIT.
   if (hdb->transactionLevel > 0)
   {
      hdb->transactionLevel++;
      return true;
   }
   if (!RunTransactionStatement(hdb, hdb->driver->calls->begin, L"BEGIN"))
      return false;
   hdb->transactionLevel = 1;
   return true;
}

bool DBCommit(db_handle_t *hdb)
{
   std::vector<std::function<void()>> actions;
   {
      LockGuardT<Mutex> lock(hdb->mutex);
      // Also the case after a lost connection, since restoring it resets the level to 0: the
      // commit then reports failure.
      if (hdb->transactionLevel == 0)
         return false;
      if (--hdb->transactionLevel > 0)
         return true;
      // Taken off the handle before COMMIT is sent; if that fails, they are destroyed with this
      // local vector without running.
      actions.swap(hdb->afterCommit);
      if (!RunTransactionStatement(hdb, hdb->driver->calls->commit, L"COMMIT"))
         return false;
   }
   // Run after the mutex is released, so an action does not hold up other threads using this
   // connection.
   for (const std::function<void()> &action : actions)
      action();
   return true;
}

bool DBRollback(db_handle_t *hdb)
{
   LockGuardT<Mutex> lock(hdb->mutex);
   if (hdb->transactionLevel == 0)
      return false;
   // Ends the whole transaction whatever the nesting depth, so an outer DBCommit that follows
   // finds level 0 and returns false.
   hdb->transactionLevel = 0;
   hdb->afterCommit.clear();
   return RunTransactionStatement(hdb, hdb->driver->calls->rollback, L"ROLLBACK");
}

void DBAfterCommit(db_handle_t *hdb, std::function<void()> action)
{
   {
      LockGuardT<Mutex> lock(hdb->mutex);
      if (hdb->transactionLevel > 0)
      {
         hdb->afterCommit.push_back(std::move(action));
         return;
      }
   }
   action();
}

bool DBWriteInSavepoint(db_handle_t *hdb, const std::function<bool()> &write)
{
   DBQuery(hdb, L"SAVEPOINT ov_rows");
   bool written = write();
   DBQuery(hdb, written ? L"RELEASE SAVEPOINT ov_rows" : L"ROLLBACK TO SAVEPOINT ov_rows");
   return written;
}
