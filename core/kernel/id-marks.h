// The stored high-water mark of each identifier group: every identifier of
// the group below it may have been handed out by this or another server
// (one that crashed, or the other node of a cluster), so a counter that
// starts from the database begins at it at the least. One row per group in
// the table of configuration variables, hidden, raised and never lowered.
//
// Thread-safety: any thread. StoreIdMark writes in a transaction of its own
// (on SQLite, on the connection that all write transactions share), so a
// mark is committed by itself. On SQLite, which commits one write
// transaction at a time, a thread that holds one is refused the mark at
// once; on PostgreSQL the mark's own connection is independent of the
// caller's transaction. The spare writer's thread holds no lock while it
// waits for the write turn; an id that stores its block's mark itself holds
// its group's counter, and its caller's locks (see ovcore-kernel-ids.h).
#pragma once

#include <cstdint>

struct db_handle_t;

// Raises marks[group] to each stored mark; false when they cannot be read.
bool ReadIdMarks(db_handle_t *hdb, uint32_t *marks, int groupCount);
// Raises the stored mark of the group to the value unless it already
// stands at or above it; false when the write fails.
bool StoreIdMark(int group, uint32_t mark);
