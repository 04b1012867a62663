// Schema operations shared between the dialect-neutral entry points and the
// SQLite table rebuild. Not installed.
#pragma once

#include "dbinternal.h"
#include <functional>
#include <initializer_list>

enum class Engine
{
   SQLite,
   PostgreSQL,
   Other
};

Engine EngineOf(db_handle_t *hdb);

struct TableColumn
{
   String name;
   String type;
   String defaultValue; // SQL expression text as declared
   bool hasDefault;
   bool notNull;
   int primaryKeyOrder; // 1-based position in the primary key, 0 when not in it
   String source;       // what the rebuild copies into it; empty: the column itself
};

// SQLite cannot alter key and constraint definitions in place; the table is
// created anew under the changed definition and another name, the rows
// copied, the old table dropped and the new one renamed (or, where that
// costs less, copied back under the old name), all inside one transaction,
// and its indexes created again. modify changes the column list and may refuse. A
// table stored in key order stays so while it has a key; keyOrder makes it so.
// A table whose key order the catalogue cannot tell is not rebuilt.
bool SQLiteRebuildTable(db_handle_t *hdb, const wchar_t *table, const std::function<bool(std::vector<TableColumn> &)> &modify,
                        bool keyOrder = false);
enum class KeyOrder
{
   Yes,
   No,
   Unknown // the catalogue query failed, or main's catalogue does not list the table
};

// Whether the SQLite table is a WITHOUT ROWID one. A caller that acts on the
// answer stops at Unknown: taken for No, a rebuild would quietly turn a
// key-ordered table back into a rowid one.
KeyOrder SQLiteKeyOrderOf(db_handle_t *hdb, const wchar_t *table);

// Name in double quotes with embedded quotes doubled, for names read from
// the database's own catalogue.
String QuotedIdentifier(const String &name);

// Runs a prepared select whose parameters are texts; null on failure.
db_result_t *SelectWithTexts(db_handle_t *hdb, const wchar_t *query, std::initializer_list<const wchar_t *> values);
