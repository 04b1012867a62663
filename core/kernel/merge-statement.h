// The text of an insert-or-update statement in each database dialect, apart
// from the connection, so the forms can be read and checked on their own.
#pragma once

#include <ovstring.h>

enum class MergeForm
{
   DuplicateKeyUpdate, // one statement: INSERT ... ON DUPLICATE KEY UPDATE
   OnConflictUpdate,   // one statement: INSERT ... ON CONFLICT (key) DO UPDATE
   MergeInto,          // one statement: MERGE INTO ... USING ... FROM dual
   ExistenceCheck      // a look-up first, then UPDATE or INSERT
};

// SQLite always takes the ON CONFLICT form: with a look-up first, two
// writers of one new key could both insert and the second would fail.
MergeForm MergeFormForDialect(int syntax, bool onConflictAccepted);

// keyColumn may list several columns separated by commas; their parameters
// follow the columns' in that order. rowExists matters only for the
// existence-check form and picks UPDATE over INSERT.
String MergeStatementText(MergeForm form, bool rowExists, const wchar_t *table, const wchar_t *keyColumn,
                          const wchar_t *const *columns);
