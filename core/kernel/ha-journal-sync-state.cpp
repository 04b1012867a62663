// The journal as the nodes read it: its head, the watermarks each node
// records in ha_sync_state, the replay of rows after a watermark or inside
// ranges of numbers a standby skipped, and the pruning that keeps the table
// to what a live peer may still need.
#include "ha-lease.h"
#include "pooled-connection.h"

#include <ovcore-kernel-ha-controller.h>
#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-metadata.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovstring.h>
#include <ovtext.h>

#include <algorithm>

// Two readers' positions drive everything here: the highest number in use, from which the writer
// numbers on, and the applied watermark per node, from which replay and pruning work. Replay hands
// rows to a callback in sequence order and leaves saving the watermark to its caller. Pruning
// first follows the slowest live peer and falls back to age only when there is none. In that case
// it leaves a truncation mark, which later also counts towards the head. Each function takes its
// own pooled connection except the pruning ones, which use the caller's.
#define DEBUG_TAG L"ha.journal"

static const wchar_t *TimeExpression(db_handle_t *hdb)
{
   // A dialect without a clock expression gets 0, which keeps the SQL well formed. An age cutoff
   // then becomes 0 minus the retention, so rows stamped with real times never look too old.
   const wchar_t *now = HAGetDBTimeExpression(DBGetSyntax(hdb));
   return (now != nullptr) ? now : L"0";
}

// The number in the first cell; INT64_MIN when the query fails. An empty
// table's max() reads as 0.
static int64_t SelectInt64(db_handle_t *hdb, const wchar_t *query)
{
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return INT64_MIN;
   int64_t value = (DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : 0;
   DBFreeResult(result);
   return value;
}

static bool NodeGuidText(wchar_t *buffer)
{
   HALeaseManager *manager = HAGetLeaseManager();
   if (manager == nullptr)
      return false;
   manager->getNodeGuid().toString(buffer);
   return true;
}

static int64_t ReadTruncationPoint()
{
   wchar_t text[32];
   MetaDataReadStrFromDatabase(L"HAJournalTruncatedAt", text, countof(text), L"0");
   return wcstoll(text, nullptr, 10);
}

// The maximum of three sources, because an emptied journal has no max(seq). With no rows left, a
// watermark of 120 and a truncation mark of 100, the head is 120. Too low a head would number new
// rows at or below a saved watermark, and replay, which asks for seq>?, would skip them.
int64_t HAJournalComputeHead()
{
   PooledConnection hdb;
   int64_t journal = SelectInt64(hdb, L"SELECT max(seq) FROM ha_change_journal");
   int64_t applied = SelectInt64(hdb, L"SELECT max(applied_seq) FROM ha_sync_state");
   // Either query failing gives -1 instead of a partial maximum; HAJournalInitWriter() then
   // refuses to enable the writer.
   if (journal == INT64_MIN || applied == INT64_MIN)
      return -1;
   return std::max({journal, applied, ReadTruncationPoint(), static_cast<int64_t>(0)});
}

int64_t HAJournalGetTruncationPoint()
{
   return ReadTruncationPoint();
}

void HAJournalSaveWatermark(int64_t sequence)
{
   wchar_t guid[40];
   if (!NodeGuidText(guid))
      return;
   PooledConnection hdb;
   bool exists = IsDatabaseRecordExist(hdb, L"ha_sync_state", L"node_guid", guid);
   // Both texts take the sequence first and the GUID second, so one binding order serves the
   // update and the insert. The time comes from the database clock because LivePeerWatermark()
   // compares it with that clock.
   const wchar_t *query = exists ? L"UPDATE ha_sync_state SET applied_seq=?,updated_at=%ls WHERE node_guid=?"
                                 : L"INSERT INTO ha_sync_state (applied_seq,updated_at,node_guid) VALUES (?,%ls,?)";
   bool saved = DBExecuteBound(hdb, String::format(query, TimeExpression(hdb)).cstr(), [&](db_statement_t *statement) {
      DBBind(statement, 1, DB_SQLTYPE_BIGINT, sequence);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
   });
   if (!saved)
      ovlog_debug_tag(DEBUG_TAG, 5, L"Cannot persist journal watermark %lld", static_cast<long long>(sequence));
}

// The query must have exactly one placeholder, for this node's GUID. No lease manager, a failed
// statement and a missing row all read as 0, so a caller cannot tell them apart.
static int64_t SelectWatermark(const wchar_t *query)
{
   wchar_t guid[40];
   if (!NodeGuidText(guid))
      return 0;
   PooledConnection hdb;
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement == nullptr)
      return 0;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return 0;
   int64_t value = (DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : 0;
   DBFreeResult(result);
   return std::max(value, static_cast<int64_t>(0));
}

int64_t HAJournalReadWatermark()
{
   return SelectWatermark(L"SELECT applied_seq FROM ha_sync_state WHERE node_guid=?");
}

int64_t HAJournalGetPeerSyncWatermark()
{
   return SelectWatermark(L"SELECT max(applied_seq) FROM ha_sync_state WHERE node_guid<>?");
}

// Hands every row of the result to the callback in order; the number of
// rows and the last sequence number read (fromSeq when none).
static int ReplayJournalRows(db_unbuffered_result_t *result, const std::function<void(const HAJournalEntry &)> &callback, int64_t *last)
{
   // The entry lives for one turn of the loop, so a callback that needs it later must copy it. The
   // result is freed here, not by the caller.
   int count = 0;
   while (DBFetch(result))
   {
      wchar_t type[4], change[4];
      HAJournalEntry entry;
      entry.sequence = DBGetFieldInt64(result, 0);
      // Types are stored as one character, the reverse of the writer's L'0' + entity: '2' reads
      // back as 2.
      entry.entityType = DBGetField(result, 1, type, countof(type))[0] - L'0';
      entry.changeType = DBGetField(result, 2, change, countof(change))[0] - L'0';
      entry.entityId = DBGetFieldUInt32(result, 3);
      entry.entityClass = DBGetFieldInt32(result, 4);
      callback(entry);
      *last = entry.sequence;
      count++;
   }
   DBFreeResult(result);
   return count;
}

// Returns the new watermark. A failed query returns fromSeq, just as an empty journal does, so the
// next call starts from the same place.
int64_t HAJournalReplay(int64_t fromSeq, const std::function<void(const HAJournalEntry &)> &callback)
{
   PooledConnection hdb;
   db_statement_t *statement =
       DBPrepare(hdb, L"SELECT seq,entity_type,change_type,entity_id,entity_class FROM ha_change_journal WHERE seq>? ORDER BY seq");
   if (statement == nullptr)
      return fromSeq;
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, fromSeq);
   db_unbuffered_result_t *result = DBSelectPreparedUnbuffered(statement);
   int64_t last = fromSeq;
   int count = (result != nullptr) ? ReplayJournalRows(result, callback, &last) : 0;
   // Rows are still being fetched from the statement during the replay, so it is freed only after
   // the last one.
   DBFreeStatement(statement);
   ovlog_debug_tag(DEBUG_TAG, 3, L"Journal replay completed (%d entries, watermark %lld)", count, static_cast<long long>(last));
   return last;
}

// Ranges per statement: few enough for any dialect's parameter limit.
static const size_t JOURNAL_RANGES_PER_QUERY = 32;

// Ranges include both ends. Rows are sorted within one statement only, so order across groups of
// 32 follows the order of the ranges given. On false, earlier groups have already reached the
// callback, and a repeated call hands them over again. No ranges at all is a success.
bool HAJournalReplayRanges(const std::vector<HAJournalRange> &ranges, const std::function<void(const HAJournalEntry &)> &callback)
{
   PooledConnection hdb;
   for (size_t start = 0; start < ranges.size(); start += JOURNAL_RANGES_PER_QUERY)
   {
      size_t end = std::min(ranges.size(), start + JOURNAL_RANGES_PER_QUERY);
      StringBuffer query(L"SELECT seq,entity_type,change_type,entity_id,entity_class FROM ha_change_journal WHERE ");
      for (size_t i = start; i < end; i++)
         query.append((i > start) ? L" OR (seq>=? AND seq<=?)" : L"(seq>=? AND seq<=?)");
      query.append(L" ORDER BY seq");
      db_statement_t *statement = DBPrepare(hdb, query.cstr());
      if (statement == nullptr)
         return false;
      for (size_t i = start; i < end; i++)
      {
         // Parameters restart at 1 for each statement: with start 32, range 33 binds parameters 3
         // and 4.
         DBBind(statement, static_cast<int>(2 * (i - start) + 1), DB_SQLTYPE_BIGINT, ranges[i].first);
         DBBind(statement, static_cast<int>(2 * (i - start) + 2), DB_SQLTYPE_BIGINT, ranges[i].last);
      }
      db_unbuffered_result_t *result = DBSelectPreparedUnbuffered(statement);
      int64_t last = 0;
      if (result != nullptr)
         ReplayJournalRows(result, callback, &last);
      DBFreeStatement(statement);
      if (result == nullptr)
         return false;
   }
   return true;
}

static bool DeleteUpTo(db_handle_t *hdb, int64_t sequence)
{
   return DBExecuteBound(hdb, L"DELETE FROM ha_change_journal WHERE seq<=?",
                         [sequence](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_BIGINT, sequence); });
}

// The lowest watermark of the peers that recorded one within the retention
// window; -1 when no peer is live or the query fails.
static int64_t LivePeerWatermark(db_handle_t *hdb, const wchar_t *guid, uint32_t retention)
{
   db_statement_t *statement = DBPrepare(
       hdb, String::format(L"SELECT count(*),min(applied_seq) FROM ha_sync_state WHERE node_guid<>? AND updated_at>%ls-%u", TimeExpression(hdb),
                           retention)
                .cstr());
   if (statement == nullptr)
      return -1;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return -1;
   // The count separates no live peer (-1) from a live peer that has applied nothing (0), since
   // min() over no rows is null.
   int64_t watermark = (DBGetNumRows(result) > 0 && DBGetFieldInt32(result, 0, 0) > 0) ? DBGetFieldInt64(result, 0, 1) : -1;
   DBFreeResult(result);
   return watermark;
}

static void TruncateByAge(db_handle_t *hdb, uint32_t retention)
{
   db_result_t *result =
       DBSelect(hdb, String::format(L"SELECT count(*),max(seq) FROM ha_change_journal WHERE created_at<%ls-%u", TimeExpression(hdb), retention).cstr());
   if (result == nullptr)
      return;
   int64_t highest = (DBGetNumRows(result) > 0 && DBGetFieldInt32(result, 0, 0) > 0) ? DBGetFieldInt64(result, 0, 1) : 0;
   DBFreeResult(result);
   // Nothing is old enough, so no mark is written and no warning logged.
   if (highest < 1)
      return;
   // The mark goes first: a standby that reads it knows it may have missed
   // rows even if the delete fails halfway.
   if (!MetaDataWriteStr(L"HAJournalTruncatedAt", String::format(L"%lld", static_cast<long long>(highest)).cstr()))
      return;
   if (DeleteUpTo(hdb, highest))
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                      L"Change journal truncated by age up to %lld (no live peer within retention window); an absent standby must rebuild its warm state",
                      static_cast<long long>(highest));
}

void HAJournalPrune(db_handle_t *hdb)
{
   wchar_t guid[40];
   if (!HAJournalIsWriterEnabled() || !NodeGuidText(guid))
      return;
   uint32_t retention = HAGetJournalRetentionTime();
   int64_t watermark = LivePeerWatermark(hdb, guid, retention);
   // Peers at 500 and 720 give 500, and rows from 501 on stay. A watermark of 0 also ends here, so
   // a live peer that is far behind never loses rows by age.
   if (watermark >= 0)
   {
      if (DeleteUpTo(hdb, watermark))
         ovlog_debug_tag(DEBUG_TAG, 4, L"Change journal pruned up to peer watermark %lld", static_cast<long long>(watermark));
      return;
   }
   TruncateByAge(hdb, retention);
}
