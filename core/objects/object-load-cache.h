// The in-memory copy of the object configuration tables that the tree load
// may read from instead of the database, so that the many small per-object
// queries are served from memory.
//
// Thread-safety: start-up thread only.
#pragma once

struct db_handle_t;

// A new in-memory database holding every object table, or null when one of
// them could not be copied (the load then reads the database itself). The
// caller closes it with DBCloseInMemoryDatabase.
db_handle_t *CacheObjectTables(db_handle_t *source);
