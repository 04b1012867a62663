// The PostgreSQL and TimescaleDB data writer of the shared layouts.
// Preparation threads ("DBWriter/QPrep") cut the queue into blocks of up to
// "DBWriter.MaxRecordsPerStatement" records, each written by one multi-row
// INSERT; the writer thread runs blocks in transactions of about
// "DBWriter.MaxRecordsPerTransaction" values, or hands each block to a pool
// of its own ("DBWriter.InsertParallelismDegree") outside any transaction.
#include "db-writer-internal.h"

#include "../kernel/pooled-connection.h"

#include <ovcore-configvars.h>
#include <ovcore-ha.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <algorithm>

namespace
{
struct StatementBlock
{
   IDataRecordList records;
};

using BlockQueue = ObjectQueue<StatementBlock>;

// Whole statements per transaction: T rounded up to a multiple of S, at least S.
int TransactionLimit(int recordsPerTransaction, int recordsPerStatement)
{
   if (recordsPerTransaction < recordsPerStatement)
      return recordsPerStatement;
   return (recordsPerTransaction + recordsPerStatement - 1) / recordsPerStatement * recordsPerStatement;
}

void IDataQueryPrepThread(IDataWriter *writer, BlockQueue *blocks, size_t recordsPerStatement)
{
   ThreadSetName("DBWriter/QPrep");
   for (;;)
   {
      RecordTake take = TakeRecords(writer, recordsPerStatement, &writer->pending);
      if (take.records.empty() || HACheckFence())
      {
         writer->pending -= static_cast<int64_t>(take.records.size());
         break;
      }
      blocks->put(new StatementBlock{std::move(take.records)});
      if (take.stopped)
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
         m_limit(TransactionLimit(RecordsPerTransaction(), m_recordsPerStatement)), m_liveThreads(writer->preparationThreads)
   {
   }

   void run()
   {
      std::vector<THREAD> threads;
      for (int i = 0; i < m_writer->preparationThreads; i++)
         threads.push_back(ThreadCreateEx(IDataQueryPrepThread, m_writer, &m_blocks, static_cast<size_t>(m_recordsPerStatement)));
      ThreadPool *pool = createPool();
      while (m_liveThreads > 0)
      {
         StatementBlock *block = nextBlock(UINT32_MAX);
         if (block == nullptr)
            continue;
         if (HAIsFenced())
            finish({block});
         else if (pool != nullptr)
            ThreadPoolExecuteTask(pool, [this, block] { writeAlone(block); });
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
   int m_liveThreads;

   // Null on a time-out or a stop marker (which is counted).
   StatementBlock *nextBlock(uint32_t timeout)
   {
      StatementBlock *block = m_blocks.getOrBlock(timeout);
      if (block != BlockQueue::stopMarker())
         return block;
      m_liveThreads--;
      return nullptr;
   }

   ThreadPool *createPool()
   {
      int degree = ConfigReadInt(L"DBWriter.InsertParallelismDegree", 1);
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
         m_writer->pending -= static_cast<int64_t>(block->records.size());
         delete block;
      }
   }

   void writeAlone(StatementBlock *block)
   {
      {
         PooledConnection db;
         std::vector<const IDataRecord *> records = RecordPointers(block->records);
         InsertRecords(db.get(), records.data(), records.size(), m_recordsPerStatement, RowWriteMode{false, false});
      }
      finish({block});
   }

   void writeTransaction(StatementBlock *first)
   {
      std::vector<StatementBlock *> blocks{first};
      size_t count = first->records.size();
      while (count < static_cast<size_t>(m_limit) && m_liveThreads > 0)
      {
         StatementBlock *next = nextBlock(FOLLOW_UP_WAIT_MS);
         if (next == nullptr)
            break;
         blocks.push_back(next);
         count += next->records.size();
      }
      std::vector<const IDataRecord *> records;
      for (StatementBlock *block : blocks)
         for (const auto &r : block->records)
            records.push_back(r.get());
      {
         DBWriterInterlockGuard interlock(m_writer->storageClass == nullptr);
         WriteRecordsInTransaction(records.data(), records.size(), m_recordsPerStatement);
      }
      finish(blocks);
   }
};
} // namespace

void IDataWriteThreadSingleTable_PostgreSQL(IDataWriter *writer)
{
   ThreadSetName("DBWriter/IData");
   PostgreSQLWriter(writer).run();
}
