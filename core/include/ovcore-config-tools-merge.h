// Insert-or-update statements: one statement writes a row whether or not a
// row with the same key exists yet, in the form of the server database's
// dialect (g_dbSyntax).
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <cstdint>

struct db_handle_t;
struct db_statement_t;

// Prepares the statement for table: its parameters are the columns (a null
// terminated list) in order, then the key (its columns in order when
// keyColumn lists several, separated by commas). Table and column names come from
// the code, never from outside input. The statement is the connection's
// cached one (DBPrepareCached). Null when it cannot be prepared or the
// dialect has no form here.
db_statement_t *DBPrepareMerge(db_handle_t *hdb, const wchar_t *table, const wchar_t *keyColumn, uint32_t key,
                               const wchar_t *const *columns);
