// The names of a database's tables, read once in one query and kept current
// from the statements that create, rename and drop tables through the
// connections that share it, so that an existence check asks a set instead
// of the database's catalogue (a full read of SQLite's schema per check).
//
// Names compare as the engine compares the unquoted names the server uses:
// SQLite ignores ASCII case on both sides; PostgreSQL folds the asked name to
// lower case and compares it with the stored name exactly.
//
// A change made around the set (another process, a statement whose effect
// the text does not tell, a failed statement) is never answered from a set
// that missed it: on SQLite every check compares the schema version the set
// was read at with the database's, and re-reads the list when they differ;
// on PostgreSQL an unknown or failed change drops the set, which is read
// again on the next check. A table another process makes on PostgreSQL while
// the set is held is absent until the server makes a change it cannot follow.
//
// Thread-safe; connections share it through a shared pointer.
#pragma once

#include "dbinternal.h"
#include "table-set-change.h"

#include <unordered_set>

class TableCatalogue
{
public:
   // 1 exists, 0 absent, -1 the database could not be read.
   int lookup(db_handle_t *hdb, const wchar_t *table);
   // Called after every literal statement on a connection sharing the set.
   void noteStatement(db_handle_t *hdb, const wchar_t *statement, bool succeeded);

private:
   void apply(const TableSetChange &change, int64_t schemaVersionAfter);
   bool reload(db_handle_t *hdb, int64_t schemaVersion);

   Mutex m_lock;
   bool m_loaded = false;
   // SQLite's schema version the set holds; -1 where the engine has none.
   int64_t m_schemaVersion = -1;
   std::unordered_set<std::string> m_names;
};
