// A transaction of the data writers closes at its age as well as at its
// count: values that trickle in faster than the follow-up wait are seen by
// another connection long before a transaction's worth has come, a longer
// age leaves them to the count, and on the PostgreSQL writer the same
// holds for its blocks of statements.
#include "writer-fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
const int64_t TRICKLE_BASE_MS = 4102444800000;
const int RECORDS_PER_TRANSACTION = 100;

// Queues one value every 20 ms, each well within the writers' follow-up
// wait, until stopped.
class Trickle
{
 public:
   Trickle()
       : m_thread([this] {
            for (int i = 0; !m_stop; i++)
            {
               QueueIDataInsert(TRICKLE_BASE_MS + i, 7, 1, L"1", L"1", 0, nullptr);
               std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
         })
   {
   }
   ~Trickle()
   {
      m_stop = true;
      m_thread.join();
   }
   Trickle(const Trickle &) = delete;
   Trickle &operator=(const Trickle &) = delete;

 private:
   std::atomic<bool> m_stop{false};
   std::thread m_thread;
};

// The rows of the first commit, as the test's own connection first sees
// them; 0 when none show.
long long FirstCommittedRows()
{
   long long rows = 0;
   WaitUntil([&rows] { return (rows = RowCount(L"idata")) > 0; }, 60000);
   return rows;
}

struct AgeCase
{
   const char *name;
   Variables variables;
   bool closedByAge;
};

// Counts of 100 take two seconds of the trickle; an age of 60 s leaves them
// to close the transaction, the default of one second and a shorter one
// close it first.
TEST(DBWriterAge, ATrickleOfValuesIsCommittedAtTheTransactionsAgeBeforeItsCount)
{
   const std::wstring count = std::to_wstring(RECORDS_PER_TRANSACTION);
   const AgeCase cases[] = {
       {"default age", {{L"DBWriter.MaxRecordsPerTransaction", count.c_str()}}, true},
       {"200 ms", {{L"DBWriter.MaxRecordsPerTransaction", count.c_str()}, {L"DBWriter.MaxTransactionAge", L"200"}}, true},
       {"60 s", {{L"DBWriter.MaxRecordsPerTransaction", count.c_str()}, {L"DBWriter.MaxTransactionAge", L"60000"}}, false},
       {"60 s, two preparation threads",
        {{L"DBWriter.MaxRecordsPerTransaction", count.c_str()},
         {L"DBWriter.MaxTransactionAge", L"60000"},
         {L"DBWriter.BackgroundWorkers", L"2"}},
        false},
   };
   for (const AgeCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      WriterRun run(true, c.variables);
      long long rows;
      {
         Trickle trickle;
         rows = FirstCommittedRows();
      }
      ASSERT_GT(rows, 0) << "no value committed within a minute";
      if (c.closedByAge)
         EXPECT_LT(rows, RECORDS_PER_TRANSACTION);
      else
         EXPECT_GE(rows, RECORDS_PER_TRANSACTION);
   }
}
} // namespace
