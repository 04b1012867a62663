// The PostgreSQL and TimescaleDB data writer of the shared layouts.
// Preparation threads ("DBWriter/QPrep") cut the queue into blocks of up to
// "DBWriter.MaxRecordsPerStatement" records, each written by one multi-row
// INSERT; the writer thread runs blocks in transactions of about
// "DBWriter.MaxRecordsPerTransaction" values (those already waiting sent
// together, one after the other) that wait for further blocks no longer
// than "DBWriter.MaxTransactionAge" after their first record was taken,
// or hands blocks to a pool of its own
// ("DBWriter.InsertParallelismDegree") outside any explicit transaction.
// A pool job takes the blocks that have gathered while every worker was
// busy, up to a transaction's worth, and sends them in one pipeline: one
// round trip and one commit instead of one a block, which leaves the
// server's backend idle between statements and costs it more than the
// rows themselves. The pipeline is one implicit transaction, so a failure
// in it stores nothing of it, and its blocks are then written one by one.
// In cluster mode a job is an explicit transaction like the writer
// thread's, since only those hold the cluster lease. A deleted target's
// removal goes on in its own block and is handed on once the blocks before
// it are written; values of the target that other preparation threads took
// before it and deliver later are discarded.
#include "db-writer-internal.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
// startedAt: when the first of the block's records was taken.
struct StatementBlock
{
   IDataRecordList records;
   std::unique_ptr<IDataRecord> removal;
   std::chrono::steady_clock::time_point startedAt;
};

using BlockQueue = ObjectQueue<StatementBlock>;

// The records of a pool job's blocks, in order.
std::vector<const IDataRecord *> JobRecords(const std::vector<StatementBlock *> &blocks)
{
   std::vector<const IDataRecord *> records;
   for (const StatementBlock *block : blocks)
   {
      for (const auto &r : block->records)
         records.push_back(r.get());
   }
   return records;
}

// Transactions sent in one pipeline at the most.
constexpr size_t MAX_CHAINED_TRANSACTIONS = 4;

// Whole statements per transaction: T rounded up to a multiple of S, at least S.
int TransactionLimit(int recordsPerTransaction, int recordsPerStatement)
{
   if (recordsPerTransaction < recordsPerStatement)
      return recordsPerStatement;
   return (recordsPerTransaction + recordsPerStatement - 1) / recordsPerStatement * recordsPerStatement;
}

void IDataQueryPrepThread(IDataWriter *writer, BlockQueue *blocks, size_t recordsPerStatement, uint32_t maxAgeMs)
{
   ThreadSetName("DBWriter/QPrep");
   for (;;)
   {
      RecordTake take = TakeRecords(writer, recordsPerStatement, &writer->pending, maxAgeMs);
      std::shared_ptr<WriterBarrier> barrier = (take.removal != nullptr) ? take.removal->barrierCopy.barrier : nullptr;
      bool fenced = HACheckFence();
      if (fenced)
         SettlePending(writer, static_cast<int64_t>(take.records.size()));
      else if (!take.records.empty() || take.removal != nullptr)
      {
         writer->staged += static_cast<int64_t>(take.records.size());
         blocks->put(new StatementBlock{std::move(take.records), std::move(take.removal), take.startedAt});
      }
      // Another preparation thread must take the barrier's next copy.
      if (barrier != nullptr && !fenced)
         barrier->wait();
      if (fenced || take.stopped)
         break;
   }
   blocks->putStopMarker();
}

class PostgreSQLWriter
{
 public:
   explicit PostgreSQLWriter(IDataWriter *writer)
       : m_writer(writer), m_blocks(1024, Ownership::True),
         m_recordsPerStatement(std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerStatement", 100), 1)),
         m_limit(TransactionLimit(RecordsPerTransaction(), m_recordsPerStatement)), m_maxAgeMs(MaxTransactionAgeMs()),
         m_liveThreads(writer->preparationThreads)
   {
   }

   void run()
   {
      std::vector<THREAD> threads;
      for (int i = 0; i < m_writer->preparationThreads; i++)
         threads.push_back(
             ThreadCreateEx(IDataQueryPrepThread, m_writer, &m_blocks, static_cast<size_t>(m_recordsPerStatement), m_maxAgeMs));
      int degree = ConfigReadInt(L"DBWriter.InsertParallelismDegree", 1);
      ThreadPool *pool = createPool(degree);
      while (m_liveThreads > 0)
      {
         StatementBlock *block = nextBlock(UINT32_MAX);
         if (block == nullptr)
            continue;
         if (HAIsFenced())
            finish({block});
         else if (pool != nullptr)
            writeInParallel(pool, degree, block);
         else
            writeTransaction(block);
      }
      for (THREAD thread : threads)
         ThreadJoin(thread);
      if (pool != nullptr)
         ThreadPoolDestroy(pool);
   }

 private:
   IDataWriter *m_writer;
   BlockQueue m_blocks;
   int m_recordsPerStatement;
   int m_limit;
   uint32_t m_maxAgeMs;
   int m_liveThreads;
   // Pool jobs not yet finished; only this thread starts them.
   std::mutex m_jobsLock;
   std::condition_variable m_jobEnded;
   int m_jobsRunning = 0;

   // Null on a time-out or a stop marker (which is counted).
   StatementBlock *nextBlock(uint32_t timeout)
   {
      StatementBlock *block = m_blocks.getOrBlock(timeout);
      if (block == nullptr)
         return nullptr;
      if (block != BlockQueue::stopMarker())
      {
         m_writer->staged -= static_cast<int64_t>(block->records.size());
         return block;
      }
      m_liveThreads--;
      return nullptr;
   }

   ThreadPool *createPool(int degree)
   {
      if (degree < 2)
         return nullptr;
      if (m_writer->storageClass == nullptr && IsServerFlagSet(AF_DBWRITER_HK_INTERLOCK))
      {
         ovlog_write_tag(OVLOG_WARNING, DBWRITER_DEBUG_TAG, L"Parallel write disabled because DBWriter/Housekeeper interlock is ON");
         return nullptr;
      }
      String name = (m_writer->storageClass == nullptr) ? String(L"DBWRITE") : String::format(L"DBWRITE/%ls", m_writer->storageClass);
      StringBuffer upper(name);
      upper.toUppercase();
      ovlog_write_tag(OVLOG_INFO, DBWRITER_DEBUG_TAG, L"Using parallel write mode for idata (%d writers)", degree);
      return ThreadPoolCreate(upper, degree, degree);
   }

   void finish(const std::vector<StatementBlock *> &blocks)
   {
      for (StatementBlock *block : blocks)
      {
         SettlePending(m_writer, static_cast<int64_t>(block->records.size()));
         delete block;
      }
   }

   void discardValuesOfRemovedTargets(StatementBlock *block)
   {
      SettlePending(m_writer, static_cast<int64_t>(DiscardValuesOfRemovedTargets(m_writer, block->records)));
   }

   void waitUntilJobsBelow(int count)
   {
      std::unique_lock<std::mutex> lock(m_jobsLock);
      m_jobEnded.wait(lock, [this, count] { return m_jobsRunning < count; });
   }

   void writeBlockAlone(db_handle_t *hdb, const StatementBlock *block)
   {
      std::vector<const IDataRecord *> records = RecordPointers(block->records);
      InsertRecords(hdb, records.data(), records.size(), m_recordsPerStatement, RowWriteMode{false, false});
   }

   // False when a statement failed, which rolls the implicit transaction
   // back whole.
   bool writeBlocksTogether(db_handle_t *hdb, const std::vector<StatementBlock *> &blocks)
   {
      std::vector<const IDataRecord *> records = JobRecords(blocks);
      return InsertRecords(hdb, records.data(), records.size(), m_recordsPerStatement, RowWriteMode{true, false});
   }

   // A job that starts once the node is fenced writes nothing.
   void runJob(const std::vector<StatementBlock *> &blocks)
   {
      if (!HAIsFenced())
         writeJob(blocks);
      finish(blocks);
      {
         std::lock_guard<std::mutex> lock(m_jobsLock);
         m_jobsRunning--;
      }
      m_jobEnded.notify_all();
   }

   void writeJob(const std::vector<StatementBlock *> &blocks)
   {
      if (HAIsClusterMode())
      {
         WriteRecordsInTransactions({JobRecords(blocks)}, m_recordsPerStatement);
         return;
      }
      WriterConnection db;
      if (db.get() == nullptr)
      {
         for (const StatementBlock *block : blocks)
            CountUnsaved(&g_dbWriterUnsaved.values, block->records.size());
         return;
      }
      if (blocks.size() == 1 || !writeBlocksTogether(db.get(), blocks))
      {
         for (const StatementBlock *block : blocks)
            writeBlockAlone(db.get(), block);
      }
   }

   // A job starts only when a worker is free, so that the blocks arriving
   // meanwhile go with it.
   void writeInParallel(ThreadPool *pool, int degree, StatementBlock *first)
   {
      waitUntilJobsBelow(degree);
      std::vector<StatementBlock *> blocks = takeTransaction(first, 0);
      size_t records = 0;
      for (StatementBlock *block : blocks)
      {
         discardValuesOfRemovedTargets(block);
         records += block->records.size();
      }
      std::unique_ptr<IDataRecord> removal = std::move(blocks.back()->removal);
      if (records == 0)
      {
         finish(blocks);
      }
      else
      {
         {
            std::lock_guard<std::mutex> lock(m_jobsLock);
            m_jobsRunning++;
         }
         ThreadPoolExecuteTask(pool, [this, blocks] { runJob(blocks); });
      }
      if (removal == nullptr)
         return;
      waitUntilJobsBelow(1);
      RunTargetDataRemoval(m_writer, *removal);
   }

   // The blocks of one transaction: the first and those arriving within the
   // wait, up to the limit; once the first block's age is reached only
   // those already queued, so that a writer behind its queue still writes
   // whole transactions. A block with a removal ends it.
   std::vector<StatementBlock *> takeTransaction(StatementBlock *first, uint32_t waitMs = FOLLOW_UP_WAIT_MS)
   {
      std::vector<StatementBlock *> blocks{first};
      size_t count = first->records.size();
      while (blocks.back()->removal == nullptr && count < static_cast<size_t>(m_limit) && m_liveThreads > 0)
      {
         StatementBlock *next = nextBlock(std::min(waitMs, TransactionAgeLeftMs(first->startedAt, m_maxAgeMs)));
         if (next == nullptr)
            break;
         blocks.push_back(next);
         count += next->records.size();
      }
      return blocks;
   }

   bool fullTransactionQueued() const { return m_blocks.size() >= static_cast<size_t>(m_limit / m_recordsPerStatement); }

   // Further transactions whose blocks all wait already go with the first
   // in one pipeline, so that the server runs them one after the other
   // instead of waiting for this thread between them. A removal ends the
   // chain and is handed on after the commit. The housekeeper's interlock is
   // held once per transaction, so while it is in use nothing is chained.
   void writeTransaction(StatementBlock *first)
   {
      bool interlocked = (m_writer->storageClass == nullptr) && IsServerFlagSet(AF_DBWRITER_HK_INTERLOCK);
      std::vector<std::vector<StatementBlock *>> transactions{takeTransaction(first)};
      while (!interlocked && transactions.size() < MAX_CHAINED_TRANSACTIONS && transactions.back().back()->removal == nullptr &&
             m_liveThreads > 0 && fullTransactionQueued())
      {
         StatementBlock *next = nextBlock(0);
         if (next == nullptr)
            break;
         transactions.push_back(takeTransaction(next));
      }
      std::vector<std::vector<const IDataRecord *>> records;
      for (const std::vector<StatementBlock *> &blocks : transactions)
      {
         std::vector<const IDataRecord *> rows;
         for (StatementBlock *block : blocks)
         {
            discardValuesOfRemovedTargets(block);
            for (const auto &r : block->records)
               rows.push_back(r.get());
         }
         if (!rows.empty())
            records.push_back(std::move(rows));
      }
      if (!records.empty())
      {
         DBWriterInterlockGuard interlock(m_writer->storageClass == nullptr);
         WriteRecordsInTransactions(records, m_recordsPerStatement);
      }
      StatementBlock *last = transactions.back().back();
      if (last->removal != nullptr)
         RunTargetDataRemoval(m_writer, *last->removal);
      for (const std::vector<StatementBlock *> &blocks : transactions)
         finish(blocks);
   }
};
} // namespace

void IDataWriteThreadSingleTable_PostgreSQL(IDataWriter *writer)
{
   ThreadSetName("DBWriter/IData");
   PostgreSQLWriter(writer).run();
}
