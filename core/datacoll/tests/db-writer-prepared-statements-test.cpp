// The per-object writer on PostgreSQL holds the server's prepared statements
// and memory level over a long run: its connection has prepared as many
// statements after every transaction as after the first, none of the
// per-object inserts a pass prepares outlives the pass, also where a
// repeated row failed the fast pass, and the backend's memory stays where it
// was.
#include "writer-fixture.h"

#include "datacoll/db-writer-internal.h"

#include <ovcore-kernel-writer-retry.h>

namespace
{
const int64_t FIRST_POINT_MS = 4102444800000;

long long SessionNumber(db_handle_t *hdb, const wchar_t *sql)
{
   db_result_t *result = DBSelect(hdb, sql);
   if (result == nullptr)
      return -1;
   long long value = DBGetFieldInt64(result, 0, 0);
   DBFreeResult(result);
   return value;
}

// Values of three targets in turn, a statement each, as the writer takes
// them from its queue; every tenth transaction repeats the first value of
// the one before, which fails the fast pass and sends the batch through the
// careful one.
TEST(PerObjectWriterOnPostgreSQL, PreparedStatementsAndBackendMemoryStayLevel)
{
   if (CurrentBackend() != Backend::PostgreSQL)
      GTEST_SKIP() << "prepared statements of PostgreSQL";
   const std::vector<uint32_t> targets = {230, 231, 232};
   const int transactions = 200, perTransaction = 1000;
   WriterRun run(false, {}, targets);
   WriterConnection connection;
   db_handle_t *hdb = connection.get();
   ASSERT_NE(hdb, nullptr);
   IDataRecordList records;
   for (int i = 0; i < perTransaction; i++)
   {
      uint32_t target = targets[static_cast<size_t>(i) % targets.size()];
      records.emplace_back(new IDataRecord{0, target, static_cast<uint32_t>(i + 1), 0, true, false, SampleAttributes(), "1", "1"});
   }
   std::vector<const IDataRecord *> batch = RecordPointers(records);

   long long statements = -1, memory = -1;
   for (int t = 0; t < transactions; t++)
   {
      SCOPED_TRACE("transaction " + std::to_string(t));
      bool repeat = (t % 10 == 9);
      for (int i = 0; i < perTransaction; i++)
         records[i]->timestamp = FIRST_POINT_MS + t * perTransaction + i;
      if (repeat)
         records[0]->timestamp -= perTransaction;
      ASSERT_TRUE(WriteBatchInTransaction(hdb, [&](bool careful) {
         return InsertRecords(hdb, batch.data(), batch.size(), 1, RowWriteMode{true, careful});
      }));
      ASSERT_EQ(SessionNumber(hdb, L"SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE 'INSERT INTO idata!_23%' ESCAPE '!'"), 0);
      long long now = SessionNumber(hdb, L"SELECT count(*) FROM pg_prepared_statements");
      if (t == 0)
         statements = now;
      ASSERT_EQ(now, statements);
      if (t == 9)
         memory = SessionNumber(hdb, L"SELECT sum(total_bytes) FROM pg_backend_memory_contexts");
   }
   // Caches of the catalogue and of plans of statements prepared anew each
   // pass come and go; a leak of a statement a row is gigabytes here.
   long long grown = SessionNumber(hdb, L"SELECT sum(total_bytes) FROM pg_backend_memory_contexts") - memory;
   EXPECT_LT(grown, 8 * 1024 * 1024) << "the backend's memory grew by " << grown << " bytes";
   long long stored = 0;
   for (uint32_t target : targets)
      stored += RowCount(L"idata_" + std::to_wstring(target));
   EXPECT_EQ(stored, static_cast<long long>(transactions) * perTransaction - transactions / 10);
}
} // namespace
