// What the parts of libovdb share: the records behind the opaque handles and
// the accounting every statement passes through. Not installed.
#pragma once

#include <ovdb.h>
#include <ovdbdrv.h>
#include <ovmutex.h>
#include <string>
#include <vector>

struct db_driver_t
{
   const DBDRV_CALL_TABLE *calls;
   void *module;
   DBEventHandler eventHandler;
   void *eventContext;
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
};

struct BoundValue
{
   int sqlType = DB_SQLTYPE_VARCHAR;
   int cType = -1; // -1: not bound, runs as NULL
   const void *pointer = nullptr;
   size_t length = 0; // bytes of a binary value; characters kept of a text (0 = all)
   int64_t intValue = 0;
   double doubleValue = 0;
   bool owned = false;
   bool binary = false;
};

struct db_statement_t
{
   db_handle_t *connection;
   DBDRV_STATEMENT statement;
   wchar_t *source;
   std::vector<BoundValue> values;
   // Kept between executions so a batch does not allocate per row.
   std::vector<DBDRV_PARAM> params;
   std::vector<std::string> texts;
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

std::string WideToUTF8(const wchar_t *text);
void SetErrorText(wchar_t *buffer, const char *utf8);
int64_t MonotonicMilliseconds();

// Counts, traces and reports one finished statement; on a lost connection it
// tells the event handler and brings the connection back when allowed.
// Called with the connection locked.
void CompleteStatement(db_handle_t *hdb, const wchar_t *query, bool isSelect, int64_t startTime, int status, const char *errorText);

// Plain SQL identifier: a letter or underscore, then letters, digits and
// underscores; at most 63 characters.
bool IsValidIdentifier(const wchar_t *name);
// Comma-separated identifiers, blanks allowed around each.
bool IsValidIdentifierList(const wchar_t *names);

// Number of "?" placeholders outside quoted text and comments.
int CountPlaceholders(const char *sql);

void RunSessionInitCallback(db_handle_t *hdb);
