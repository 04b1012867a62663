// The data writer of the per-object layout, and of the single table on
// databases other than PostgreSQL: records are taken in order and written
// in transactions of up to "DBWriter.MaxRecordsPerTransaction" values plus
// the one that opened it, a row a statement. A transaction closes early
// when no further record arrives within half a second, and at the latest
// "DBWriter.MaxTransactionAge" after its first record, so that at low rates
// values reach the database promptly and a crash loses at most that much
// of them. A deleted target's data removal closes the transaction too, and
// is handed on once it is committed.
#include "db-writer-internal.h"

#include <ovcore-kernel-ha.h>

// False when the node was fenced, or the shutdown gave up on the database, first.
static bool WriteTake(IDataWriter *writer, RecordTake &take)
{
   DiscardValuesOfRemovedTargets(writer, take.records);
   if (take.records.empty())
      return true;
   DBWriterInterlockGuard interlock(true);
   return WriteRecordsInTransactions({RecordPointers(take.records)}, 1);
}

// The values in hand stay counted as pending until written, so that the
// queue's bound sees them while a failing database holds the writer.
void IDataWriteThread(IDataWriter *writer)
{
   ThreadSetName("DBWriter/IData");
   size_t limit = static_cast<size_t>(RecordsPerTransaction()) + 1;
   uint32_t maxAgeMs = MaxTransactionAgeMs();
   for (;;)
   {
      RecordTake take = TakeRecords(writer, limit, &writer->pending, maxAgeMs);
      auto taken = static_cast<int64_t>(take.records.size());
      bool goOn = !HACheckFence() && WriteTake(writer, take);
      writer->pending -= taken;
      if (!goOn)
         break;
      if (take.removal != nullptr)
         RunTargetDataRemoval(writer, *take.removal);
      if (take.stopped)
         break;
   }
}
