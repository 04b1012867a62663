// The change journal of a high-availability pair: every object and alarm
// write and deletion on the active node is journalled in the transaction
// that writes it, so the standby can follow. Each node records up to which
// sequence number it has applied the journal (its watermark); the active
// node prunes what every live peer has applied, or truncates by age, leaving
// a mark that tells a late standby it missed changes.
//
// Outside cluster mode nothing is journalled. In cluster mode a change is
// journalled only by the active node after its activation; on any other node
// (a standby, a fenced or released node) every append fails, so no object
// or alarm change is committed there.
//
// Thread-safety: any thread, one connection per caller; the head is atomic.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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

struct HAJournalEntry
{
   int64_t sequence;
   int32_t entityType;
   int32_t changeType;
   uint32_t entityId;
   int32_t entityClass;
};

// Appends a record inside the caller's transaction. True, with nothing
// written, outside cluster mode; false in cluster mode unless this node is
// the active one and still holds its lease, so the caller rolls back. The
// transaction also holds the lease row against a takeover until it ends
// (HAHoldLease). Alarms pass no class (0).
bool HAJournalAppend(db_handle_t *hdb, HAJournalEntityType entity, HAJournalChangeType change, uint32_t entityId, int entityClass);
// The last sequence number handed out; 0 before the writer starts.
int64_t HAJournalGetHead();
bool HAJournalIsWriterEnabled();
// Enables the writer when the node activates: the head rises to the
// database's head plus the record ID gap. False when the head cannot be read.
bool HAJournalInitWriter();
// This node's watermark (needs the lease manager's node GUID).
void HAJournalSaveWatermark(int64_t sequence);
int64_t HAJournalReadWatermark();
// The highest watermark of any other node; 0 when none.
int64_t HAJournalGetPeerSyncWatermark();
// The highest sequence number truncated by age ("HAJournalTruncatedAt").
int64_t HAJournalGetTruncationPoint();
// Calls the callback for every row after fromSeq in order; the last sequence
// number read, fromSeq when none. A query that cannot run sets *failed, so a
// caller that must not go on without the rows can tell it from an empty journal.
int64_t HAJournalReplay(int64_t fromSeq, const std::function<void(const HAJournalEntry &)> &callback, bool *failed = nullptr);
// Sequence numbers from first to last, both included.
struct HAJournalRange
{
   int64_t first;
   int64_t last;
};
// Calls the callback for every row inside one of the ranges, in order of
// each group of ranges; false when a query fails (rows read so far were
// handed over).
bool HAJournalReplayRanges(const std::vector<HAJournalRange> &ranges, const std::function<void(const HAJournalEntry &)> &callback);
// Deletes journal entries every live peer has applied, or those older than
// the retention window when no peer is live; on the active node only.
void HAJournalPrune(db_handle_t *hdb);
