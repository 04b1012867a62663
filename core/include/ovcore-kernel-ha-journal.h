// The change journal of a high-availability pair: every object and alarm
// write and deletion on the active node is journalled in the transaction
// that writes it, so the standby can follow. Until the journal is built a
// cluster node cannot start, and outside cluster mode nothing is journalled.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <cstdint>

struct db_handle_t;

enum HAJournalEntityType
{
   HA_JOURNAL_ENTITY_OBJECT = 0,
   HA_JOURNAL_ENTITY_ALARM = 1
};

enum HAJournalChangeType
{
   HA_JOURNAL_OBJECT_SAVED = 0,
   HA_JOURNAL_OBJECT_DELETED = 1,
   HA_JOURNAL_ALARM_WRITTEN = 0,
   HA_JOURNAL_ALARM_DELETED = 1
};

// Appends a record inside the caller's transaction. True, with nothing
// written, outside cluster mode; false in cluster mode, where a change must
// not be committed without its record. Alarms pass no class (0).
bool HAJournalAppend(db_handle_t *hdb, HAJournalEntityType entity, HAJournalChangeType change, uint32_t entityId, int entityClass);
// Deletes journal entries every node has applied.
void HAJournalPrune(db_handle_t *hdb);
