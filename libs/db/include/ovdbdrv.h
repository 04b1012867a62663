// The contract between libovdb and a database driver module (".ddr").
//
// A driver exports one C function, OVDB_DRIVER_ENTRY_POINT, that returns its
// call table; libovdb refuses a table whose apiVersion differs from
// OVDB_DRIVER_API_VERSION. Everything crossing this boundary is UTF-8 and
// plain C, so a driver needs nothing of the library but this header.
//
// Threading: libovdb calls a connection, its statements and its results from
// one thread at a time; a driver needs no locks of its own per connection.
// Results and statements never outlive their connection.
//
// Errors: operations return a DBDRV_STATUS and write a text of at most
// DBDRV_ERROR_TEXT_SIZE bytes (terminated) into errorText.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#define OVDB_DRIVER_API_VERSION 5
#define OVDB_DRIVER_ENTRY_POINT "OVDBDriverGetCallTable"
#define DBDRV_ERROR_TEXT_SIZE 1024

enum DBDRV_STATUS
{
   DBDRV_SUCCESS = 0,
   DBDRV_CONNECTION_LOST = 1, // the statement failed because the server is gone
   DBDRV_FAILURE = 2
};

enum DBDRV_PARAM_TYPE
{
   DBDRV_PARAM_NULL = 0,
   DBDRV_PARAM_INT64 = 1,
   DBDRV_PARAM_DOUBLE = 2,
   DBDRV_PARAM_TEXT = 3,  // data/length: UTF-8 without terminator
   DBDRV_PARAM_BINARY = 4 // data/length: raw bytes
};

// What a typed cell reader found: a number kept as one, NULL, or a cell
// whose value is its text (text, blob, or an engine that keeps text only).
enum DBDRV_CELL_KIND
{
   DBDRV_CELL_NULL = 0,
   DBDRV_CELL_INTEGER = 1,
   DBDRV_CELL_REAL = 2,
   DBDRV_CELL_TEXT = 3
};

struct DBDRV_PARAM
{
   int type;
   int64_t intValue;
   double doubleValue;
   const char *data;
   size_t length;
};

typedef void *DBDRV_CONNECTION;
typedef void *DBDRV_STATEMENT;
typedef void *DBDRV_RESULT;
typedef void *DBDRV_UNBUFFERED_RESULT;

struct DBDRV_CALL_TABLE
{
   uint32_t apiVersion;
   const char *name;  // "SQLITE", "PGSQL"
   int defaultSyntax; // DB_SYNTAX_* code of the engine

   bool (*initialize)(const char *options);
   void (*unload)(void);

   // Parameters may be null or empty; null on failure with errorText.
   DBDRV_CONNECTION (*connect)(const char *server, const char *login, const char *password, const char *database,
                               const char *schema, char *errorText);
   void (*disconnect)(DBDRV_CONNECTION conn);
   // Brings a lost connection back; DBDRV_SUCCESS when usable again.
   int (*reconnect)(DBDRV_CONNECTION conn);

   int (*query)(DBDRV_CONNECTION conn, const char *sql, char *errorText);
   int (*select)(DBDRV_CONNECTION conn, const char *sql, DBDRV_RESULT *result, char *errorText);
   int (*selectUnbuffered)(DBDRV_CONNECTION conn, const char *sql, DBDRV_UNBUFFERED_RESULT *result, char *errorText);

   // sql uses "?" placeholders; paramCount is their number.
   int (*prepare)(DBDRV_CONNECTION conn, const char *sql, int paramCount, bool reuse, DBDRV_STATEMENT *stmt, char *errorText);
   int (*execute)(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, char *errorText);
   int (*selectPrepared)(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, DBDRV_RESULT *result,
                         char *errorText);
   int (*selectPreparedUnbuffered)(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count,
                                   DBDRV_UNBUFFERED_RESULT *result, char *errorText);
   void (*freeStatement)(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt);

   int (*begin)(DBDRV_CONNECTION conn, char *errorText);
   int (*commit)(DBDRV_CONNECTION conn, char *errorText);
   int (*rollback)(DBDRV_CONNECTION conn, char *errorText);

   // Buffered result. getField gives the cell as UTF-8 text (null for NULL),
   // valid until freeResult; getBinary the cell's bytes (-1 for NULL).
   int (*getNumRows)(DBDRV_RESULT result);
   int (*getNumColumns)(DBDRV_RESULT result);
   const char *(*getColumnName)(DBDRV_RESULT result, int column);
   const char *(*getField)(DBDRV_RESULT result, int row, int column);
   ssize_t (*getBinary)(DBDRV_RESULT result, int row, int column, void *buffer, size_t size);
   void (*freeResult)(DBDRV_RESULT result);

   // Unbuffered result: cells of the current row, valid until the next fetch.
   bool (*fetch)(DBDRV_UNBUFFERED_RESULT result);
   int (*getColumnCountUnbuffered)(DBDRV_UNBUFFERED_RESULT result);
   const char *(*getColumnNameUnbuffered)(DBDRV_UNBUFFERED_RESULT result, int column);
   const char *(*getFieldUnbuffered)(DBDRV_UNBUFFERED_RESULT result, int column);
   ssize_t (*getBinaryUnbuffered)(DBDRV_UNBUFFERED_RESULT result, int column, void *buffer, size_t size);
   void (*freeUnbufferedResult)(DBDRV_UNBUFFERED_RESULT result);

   // Pipelined executions, null where the engine has none. sendExecute
   // sends an execution without waiting for its outcome; a prepare made
   // meanwhile goes into the pipeline too. collect waits for everything sent
   // since the last collect (at once when nothing was) and gives the first
   // failure with the index of its execution (-1 when none is to blame, as
   // when the connection broke); the executions after a failure do not run.
   int (*sendExecute)(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, char *errorText);
   int (*collect)(DBDRV_CONNECTION conn, int *failedExecution, char *errorText);

   // A "COPY ... FROM STDIN" in the engine's text copy format, null where
   // the engine has none: copyBegin starts it, copyPut sends rows, which the
   // server takes while more are made, and copyEnd ends it with the
   // outcome, or abandons it when abortReason is given.
   int (*copyBegin)(DBDRV_CONNECTION conn, const char *sql, char *errorText);
   int (*copyPut)(DBDRV_CONNECTION conn, const char *data, size_t length, char *errorText);
   int (*copyEnd)(DBDRV_CONNECTION conn, const char *abortReason, char *errorText);

   // A number cell of a buffered result or of the current unbuffered row
   // without making its text, null where the engine keeps text only: gives
   // a DBDRV_CELL_KIND and writes integer for an INTEGER cell, real for a
   // REAL one.
   int (*getFieldNumber)(DBDRV_RESULT result, int row, int column, int64_t *integer, double *real);
   int (*getFieldNumberUnbuffered)(DBDRV_UNBUFFERED_RESULT result, int column, int64_t *integer, double *real);

   // The rows the connection's last successful execute of a prepared
   // statement inserted, changed or deleted.
   int64_t (*getAffectedRows)(DBDRV_CONNECTION conn);
};

typedef const DBDRV_CALL_TABLE *(*DBDRV_ENTRY_POINT)(void);
