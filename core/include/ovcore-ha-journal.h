// The change journal of a high-availability pair. Until the journal is
// built nothing is journalled, so there is nothing to prune.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

struct db_handle_t;

// Deletes journal entries every node has applied.
void HAJournalPrune(db_handle_t *hdb);
