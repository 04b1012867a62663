// Insert-or-update statements: one statement writes a row whether or not a
// row with the same key exists yet, in the form of the server database's
// dialect (g_dbSyntax).
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <ovdb.h>

#include <cstdint>

// Prepares the statement for table: its parameters are the columns (a null
// terminated list) in order, then the key (its columns in order when
// keyColumn lists several, separated by commas). Table and column names come from
// the code, never from outside input. Each call prepares afresh; the caller
// executes it once and its owner frees it. Dialects without a one-statement form look the
// key up first, so there a composite key has no statement. Null when it
// cannot be prepared.
DBStatementOwner DBPrepareMerge(db_handle_t *hdb, const wchar_t *table, const wchar_t *keyColumn, uint32_t key,
                                const wchar_t *const *columns);
DBStatementOwner DBPrepareMerge(db_handle_t *hdb, const wchar_t *table, const wchar_t *keyColumn, const wchar_t *key,
                                const wchar_t *const *columns);

// True when the server database's dialect takes "ON CONFLICT DO NOTHING"
// after an INSERT, which then leaves a row of the same key as it is.
bool DBInsertTakesOnConflictDoNothing();
