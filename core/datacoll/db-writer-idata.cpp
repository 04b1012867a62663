// The data writer of the per-object layout, and of the single table on
// databases other than PostgreSQL: records are taken in order and written
// in transactions sized by time. A take closes when no further record
// arrives within half a second, and at the latest "DBWriter.MaxTransactionAge"
// after its first record, so that at low rates values reach the database
// promptly and a crash loses at most that much of them. Its count is bounded
// by what the writer stores in half that age at the rate of its last
// transaction, and never below "DBWriter.MaxRecordsPerTransaction" values
// plus the one that opened it: an insert costs the pages it writes, not
// its rows, so a sustained stream is stored fastest in transactions that
// carry many rows of each item. The rows go in grouped per table and
// ordered by key (item, time), so that an item's rows share their pages;
// on PostgreSQL "DBWriter.MaxRecordsPerStatement" (100) rows a statement.
// A deleted target's data removal closes the transaction too, and is handed
// on once it is committed.
#include "db-writer-internal.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>

#include <algorithm>
#include <tuple>

// A take never holds more, whatever the rate: the records are in memory
// already, and the transaction's rows are handled again after a failure.
static const size_t MAX_TAKE_RECORDS = 200000;

size_t TakeLimitForRate(size_t floor, double rowsPerSecond, uint32_t maxAgeMs)
{
   double sized = rowsPerSecond * maxAgeMs / 2000.0;
   if (!(sized > static_cast<double>(floor)))
      return floor;
   return std::min(static_cast<size_t>(sized), std::max(floor, MAX_TAKE_RECORDS));
}

// Stable, so that a repeated item and time keeps the record queued first.
void OrderRowsByKey(std::vector<const IDataRecord *> &rows, StorageLayout layout)
{
   bool perObject = (layout == StorageLayout::PerObject);
   std::stable_sort(rows.begin(), rows.end(),
                    [perObject](const IDataRecord *a, const IDataRecord *b)
                    {
                       return std::make_tuple(perObject ? a->targetId : 0u, a->dciId, a->timestamp) <
                              std::make_tuple(perObject ? b->targetId : 0u, b->dciId, b->timestamp);
                    });
}

static int RowsPerStatement()
{
   bool postgres = (g_dbSyntax == DB_SYNTAX_PGSQL || g_dbSyntax == DB_SYNTAX_TSDB);
   return postgres ? std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerStatement", 100), 1) : 1;
}

// False when the node was fenced, or the shutdown gave up on the database, first.
static bool WriteTake(IDataWriter *writer, RecordTake &take, int rowsPerStatement)
{
   DiscardValuesOfRemovedTargets(writer, take.records);
   if (take.records.empty())
      return true;
   std::vector<const IDataRecord *> rows = RecordPointers(take.records);
   OrderRowsByKey(rows, CurrentStorageLayout());
   DBWriterInterlockGuard interlock(true);
   return WriteRecordsInTransactions({rows}, rowsPerStatement);
}

// The values in hand stay counted as pending until written, so that the
// queue's bound sees them while a failing database holds the writer.
void IDataWriteThread(IDataWriter *writer)
{
   ThreadSetName("DBWriter/IData");
   size_t floor = static_cast<size_t>(RecordsPerTransaction()) + 1;
   uint32_t maxAgeMs = MaxTransactionAgeMs();
   int rowsPerStatement = RowsPerStatement();
   double rowsPerSecond = 0;
   for (;;)
   {
      RecordTake take = TakeRecords(writer, TakeLimitForRate(floor, rowsPerSecond, maxAgeMs), &writer->pending, maxAgeMs);
      auto taken = static_cast<int64_t>(take.records.size());
      auto writeStart = std::chrono::steady_clock::now();
      bool goOn = !HACheckFence() && WriteTake(writer, take, rowsPerStatement);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - writeStart).count();
      if (taken > 0 && seconds > 0)
         rowsPerSecond = static_cast<double>(taken) / seconds;
      SettlePending(writer, taken);
      if (!goOn)
         break;
      if (take.removal != nullptr)
         RunTargetDataRemoval(writer, *take.removal);
      if (take.stopped)
         break;
   }
}
