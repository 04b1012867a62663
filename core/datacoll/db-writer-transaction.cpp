// The data writers' transactions of collected values, tried again as every
// background writer's are (ovcore-kernel-writer-retry.h), so nothing is
// lost while the server runs; what queues up meanwhile is bounded by
// "DBWriter.MaxQueueSize". What is given up once the shutdown's wait is
// over is counted and logged once the writers have stopped.
#include "db-writer-internal.h"

#include <ovcore-datacoll-storage.h>
#include <ovcore-kernel-ha.h>
#include <ovlog.h>

DBWriterUnsaved g_dbWriterUnsaved;

void CountUnsaved(std::atomic<uint64_t> *counter, size_t count)
{
   if (!HAIsFenced())
      *counter += count;
}

void LogUnsavedAtShutdown()
{
   uint64_t values = g_dbWriterUnsaved.values.exchange(0);
   uint64_t rawValues = g_dbWriterUnsaved.rawValues.exchange(0);
   uint64_t sqlRequests = g_dbWriterUnsaved.sqlRequests.exchange(0);
   if (values + rawValues + sqlRequests == 0)
      return;
   ovlog_write_tag(OVLOG_ERROR, DBWRITER_DEBUG_TAG,
                   L"%llu collected values, %llu raw values and %llu SQL requests were not saved: the database did not take them "
                   L"before the shutdown's wait ran out",
                   static_cast<unsigned long long>(values), static_cast<unsigned long long>(rawValues),
                   static_cast<unsigned long long>(sqlRequests));
}

bool WriteInSavepoint(db_handle_t *hdb, bool savepoint, wchar_t *errorText, const std::function<bool()> &write)
{
   errorText[0] = 0;
   if (savepoint && !DBQueryEx(hdb, L"SAVEPOINT dbwriter_rows", errorText))
      return false;
   bool success = write();
   if (savepoint)
      DBQuery(hdb, success ? L"RELEASE SAVEPOINT dbwriter_rows" : L"ROLLBACK TO SAVEPOINT dbwriter_rows");
   return success;
}

// The transactions from the first one not written on are dropped; false
// when that is because the node is fenced.
static bool DropTransactionsFrom(const std::vector<std::vector<const IDataRecord *>> &transactions, size_t first)
{
   if (first == transactions.size())
      return true;
   size_t values = 0;
   for (size_t i = first; i < transactions.size(); i++)
      values += transactions[i].size();
   CountUnsaved(&g_dbWriterUnsaved.values, values);
   return !HAIsFenced();
}

// The statements of per-object tables are freed as their pass ends, which
// a pipeline must not outlast; so there each commit goes on its own.
bool WriteRecordsInTransactions(const std::vector<std::vector<const IDataRecord *>> &transactions, int rowsPerStatement)
{
   WriterConnection db;
   if (db.get() == nullptr)
      return DropTransactionsFrom(transactions, 0);
   bool pipelined = !TransactionSurvivesErrors() && CurrentStorageLayout() != StorageLayout::PerObject;
   std::vector<BatchWrite> writes;
   for (const std::vector<const IDataRecord *> &records : transactions)
   {
      writes.emplace_back(
          [&db, &records, rowsPerStatement, pipelined](bool careful) {
             return InsertRecords(db.get(), records.data(), records.size(), rowsPerStatement, RowWriteMode{true, careful, pipelined});
          });
   }
   if (pipelined)
      return DropTransactionsFrom(transactions, WriteBatchesInTransactions(db.get(), writes));
   for (size_t i = 0; i < writes.size(); i++)
   {
      if (!WriteBatchInTransaction(db.get(), writes[i]))
         return DropTransactionsFrom(transactions, i);
   }
   return true;
}
