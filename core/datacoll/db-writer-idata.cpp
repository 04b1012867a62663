// The data writer of the per-object layout, and of the single table on
// databases other than PostgreSQL: records are taken in order and written
// in transactions of up to "DBWriter.MaxRecordsPerTransaction" values plus
// the one that opened it, a row a statement. A transaction closes early
// when no further record arrives within half a second, so values reach the
// database promptly at low rates.
#include "db-writer-internal.h"

#include <ovcore-ha.h>

void IDataWriteThread(IDataWriter *writer)
{
   ThreadSetName("DBWriter/IData");
   size_t limit = static_cast<size_t>(RecordsPerTransaction()) + 1;
   for (;;)
   {
      RecordTake take = TakeRecords(writer, limit, nullptr);
      if (take.records.empty() || HACheckFence())
         break;
      DBWriterInterlockGuard interlock(true);
      std::vector<const IDataRecord *> records = RecordPointers(take.records);
      if (!WriteRecordsInTransaction(records.data(), records.size(), 1) || take.stopped)
         break;
   }
}
