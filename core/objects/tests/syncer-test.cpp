// The object syncer's save pass and thread on a real database: each object
// is saved or deleted in a transaction of its own, inline or on the
// "SYNCER" pool; a failed save keeps the object's change bits and a failed
// delete keeps it in the ID index, so the next pass retries, and without
// its transaction nothing of it is written at all; a change made
// while an object is being saved is saved by the next pass. Runs on SQLite
// and on the PostgreSQL test server.
#include "capturing-console.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "wait-until.h"

#include <ovcore-objects-indexes.h>
#include <ovcore-objects-console.h>
#include <ovcore-objects-syncer-stats.h>
#include <ovcore-objects.h>

#include "../../server/server-internal.h"

#include <ovsrvflags.h>
#include <ovthreadpool.h>
#include <ovtext.h>
#include <ovtime.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
// An object whose save writes its value into a table of the test, runs the
// test's hook in the middle of the save and can be told to fail after it.
class ProbeObject : public NetObj
{
 public:
   explicit ProbeObject(const wchar_t *value) : m_value(value) {}

   int getObjectClass() const override { return OBJECT_CONTAINER; }

   bool saveToDatabase(db_handle_t *hdb) override
   {
      saves++;
      std::wstring value = getValue();
      bool written = DBQuery(hdb, (L"DELETE FROM syncer_probe WHERE id=" + std::to_wstring(id)).c_str()) &&
                     DBQuery(hdb, (L"INSERT INTO syncer_probe (id,value) VALUES (" + std::to_wstring(id) + L",'" + value + L"')").c_str());
      if (duringSave)
         duringSave(*this);
      return written && !failSave;
   }

   // Writes a row of its own; refuses once when told to, after the row.
   bool saveRuntimeData(db_handle_t *hdb) override
   {
      runtimeSaves++;
      bool written = DBQuery(hdb, (L"INSERT INTO syncer_runtime (id) VALUES (" + std::to_wstring(id) + L")").c_str());
      return written && !failRuntimeOnce.exchange(false);
   }

   bool deleteFromDatabase(db_handle_t *hdb) override
   {
      bool deleted = DBQuery(hdb, (L"DELETE FROM syncer_probe WHERE id=" + std::to_wstring(id)).c_str());
      return deleted && !failDelete;
   }

   void change(const wchar_t *value, uint32_t flags)
   {
      {
         LockGuard guard(m_mutex);
         m_value = value;
      }
      setModified(flags);
   }

   void markDeleted() { m_isDeleted = true; }

   std::wstring getValue() const
   {
      LockGuard guard(m_mutex);
      return m_value;
   }

   std::function<void(ProbeObject &)> duringSave;
   bool failSave = false;
   bool failDelete = false;
   std::atomic<bool> failRuntimeOnce{false};
   std::atomic<int> saves{0};
   std::atomic<int> runtimeSaves{0};

 private:
   std::wstring m_value;
};

std::wstring StoredValue(const NetObj &object)
{
   return QueryValue((L"SELECT value FROM syncer_probe WHERE id=" + std::to_wstring(object.getId())).c_str());
}

void RunPass(bool fullSave = false)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveObjects(hdb, -1, fullSave);
   DBConnectionPoolReleaseConnection(hdb);
}

// Each pass runs inline and on a "SYNCER" pool of several threads.
class SyncerPassTest : public testing::TestWithParam<bool>
{
 protected:
   void SetUp() override
   {
      ExecuteSQL(L"CREATE TABLE syncer_probe (id integer not null, value varchar(63), PRIMARY KEY(id))");
      ExecuteSQL(L"CREATE TABLE syncer_runtime (id integer not null)");
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      if (GetParam())
         g_syncerThreadPool = ThreadPoolCreate(L"SYNCER", 2, 4);
   }

   void TearDown() override
   {
      if (g_syncerThreadPool != nullptr)
         ThreadPoolDestroy(g_syncerThreadPool);
      g_syncerThreadPool = nullptr;
      ResetObjectStore();
      ExecuteSQL(L"DROP TABLE syncer_probe");
      ExecuteSQL(L"DROP TABLE syncer_runtime");
   }

   static std::shared_ptr<ProbeObject> NewProbe(const wchar_t *value) { return Insert(std::make_shared<ProbeObject>(value)); }
};

std::string PoolName(const testing::TestParamInfo<bool> &info)
{
   return info.param ? "SyncerPool" : "Inline";
}
} // namespace

// The unchanged objects' runtime data goes in transactions of many objects;
// one that refuses its write rolls its batch back, and the batch is written
// again object by object: the others' rows are kept once each.
TEST_P(SyncerPassTest, AFinalPassKeepsTheRuntimeDataOfABatchWhoseTransactionOneObjectFailed)
{
   auto first = NewProbe(L"one");
   auto second = NewProbe(L"two");
   auto third = NewProbe(L"three");
   RunPass();
   ExecuteSQL(L"DELETE FROM syncer_runtime");
   second->failRuntimeOnce = true;
   RunPass(true);
   for (const auto &probe : {first, second, third})
      EXPECT_EQ(QueryValue((L"SELECT COUNT(*) FROM syncer_runtime WHERE id=" + std::to_wstring(probe->getId())).c_str()), L"1")
          << probe->getValue();
}

TEST_P(SyncerPassTest, ModifiedObjectsAreSavedAndTheirChangeBitsCleared)
{
   auto first = NewProbe(L"one");
   auto second = NewProbe(L"two");
   RunPass();
   EXPECT_EQ(StoredValue(*first), L"one");
   EXPECT_EQ(StoredValue(*second), L"two");
   EXPECT_EQ(first->getModified(), 0u);

   // Unmodified objects are left alone by an ordinary pass.
   RunPass();
   EXPECT_EQ(first->saves, 1);
   EXPECT_EQ(first->runtimeSaves, 0);
}

TEST_P(SyncerPassTest, AChangeMadeDuringASaveIsSavedByTheNextPass)
{
   struct Case
   {
      const char *what;
      uint32_t bitDuringSave;
   };
   const Case cases[] = {{"the bit the save writes", CHANGE_PROPERTIES}, {"another bit", CHANGE_CUSTOM_ATTRIBUTES}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      auto probe = NewProbe(L"before");
      probe->duringSave = [&c](ProbeObject &object) {
         object.duringSave = nullptr;
         object.change(L"during", c.bitDuringSave);
      };
      RunPass();
      EXPECT_EQ(StoredValue(*probe), L"before");
      EXPECT_NE(probe->getModified() & c.bitDuringSave, 0u);

      RunPass();
      EXPECT_EQ(StoredValue(*probe), L"during");
      EXPECT_EQ(probe->getModified(), 0u);
   }
}

TEST_P(SyncerPassTest, AFailedSaveIsRolledBackAndRetried)
{
   auto probe = NewProbe(L"stored");
   RunPass();
   probe->change(L"unsaved", CHANGE_PROPERTIES);
   probe->failSave = true;
   RunPass();
   EXPECT_EQ(StoredValue(*probe), L"stored") << "the rows written before the failure are rolled back";
   EXPECT_EQ(probe->getModified(), CHANGE_PROPERTIES);

   probe->failSave = false;
   RunPass();
   EXPECT_EQ(StoredValue(*probe), L"unsaved");
   EXPECT_EQ(probe->getModified(), 0u);
}

TEST_P(SyncerPassTest, ADeletedObjectLeavesTheIdIndexOnlyOnceItsRowsAreGone)
{
   auto probe = NewProbe(L"doomed");
   RunPass();
   probe->markDeleted();
   probe->failDelete = true;
   RunPass();
   EXPECT_EQ(g_idxObjectById.get(probe->getId()), probe);
   EXPECT_EQ(StoredValue(*probe), L"doomed");

   probe->failDelete = false;
   RunPass();
   EXPECT_EQ(g_idxObjectById.get(probe->getId()), nullptr);
   EXPECT_EQ(StoredValue(*probe), L"<none>");
}

TEST_P(SyncerPassTest, AFullSaveWritesModifiedObjectsWholeAndRuntimeDataOfTheRest)
{
   auto modified = NewProbe(L"modified");
   auto unmodified = NewProbe(L"unmodified");
   RunPass();
   modified->change(L"changed", CHANGE_CUSTOM_ATTRIBUTES);
   uint32_t flagsSeen = 0;
   modified->duringSave = [&flagsSeen](ProbeObject &object) { flagsSeen = object.getModified(); };
   RunPass(true);
   EXPECT_EQ(flagsSeen, CHANGE_CUSTOM_ATTRIBUTES | CHANGE_PROPERTIES);
   EXPECT_EQ(StoredValue(*modified), L"changed");
   EXPECT_EQ(unmodified->saves, 1);
   EXPECT_EQ(unmodified->runtimeSaves, 1);
   EXPECT_EQ(modified->runtimeSaves, 0);
}

namespace
{
// The pass's connection refuses the next BEGIN: on SQLite it is inside a
// transaction the library does not know of; on PostgreSQL its backend is
// ended, so the BEGIN meets the lost connection and the statements after
// it would run one by one on the restored one.
void RefuseNextBegin(db_handle_t *hdb)
{
   if (CurrentBackend() == Backend::SQLite)
   {
      ASSERT_TRUE(DBQuery(hdb, L"BEGIN"));
      return;
   }
   db_result_t *result = DBSelect(hdb, L"SELECT pg_backend_pid()");
   ASSERT_NE(result, nullptr);
   int32_t pid = DBGetFieldInt32(result, 0, 0);
   DBFreeResult(result);
   ExecuteSQL((L"SELECT pg_terminate_backend(" + std::to_wstring(pid) + L")").c_str());
}

void RunPassRefusingBegin()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   RefuseNextBegin(hdb);
   SaveObjects(hdb, -1, false);
   if (CurrentBackend() == Backend::SQLite)
      DBQuery(hdb, L"ROLLBACK");
   DBConnectionPoolReleaseConnection(hdb);
}
} // namespace

// A statement failing midway must not leave half an object behind, so
// nothing is written without the transaction; the next pass does it.
TEST_P(SyncerPassTest, NothingIsSavedOrDeletedWithoutItsTransaction)
{
   if (GetParam())
      GTEST_SKIP() << "the pool's saves take connections of their own";
   auto saved = NewProbe(L"stored");
   auto deleted = NewProbe(L"doomed");
   RunPass();
   deleted->markDeleted();
   deleted->failDelete = true;
   RunPassRefusingBegin();
   EXPECT_EQ(StoredValue(*deleted), L"doomed");
   EXPECT_EQ(g_idxObjectById.get(deleted->getId()), deleted);
   deleted->failDelete = false;
   RunPass();
   EXPECT_EQ(StoredValue(*deleted), L"<none>");

   saved->change(L"unsaved", CHANGE_PROPERTIES);
   saved->failSave = true;
   RunPassRefusingBegin();
   EXPECT_EQ(saved->saves, 1);
   EXPECT_EQ(StoredValue(*saved), L"stored");
   EXPECT_EQ(saved->getModified(), CHANGE_PROPERTIES);
   saved->failSave = false;
   RunPass();
   EXPECT_EQ(StoredValue(*saved), L"unsaved");
   EXPECT_EQ(saved->getModified(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Syncer, SyncerPassTest, testing::Bool(), PoolName);

namespace
{
class SyncerThreadTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ExecuteSQL(L"CREATE TABLE syncer_probe (id integer not null, value varchar(63), PRIMARY KEY(id))");
      ExecuteSQL(L"CREATE TABLE syncer_runtime (id integer not null)");
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   }

   void TearDown() override
   {
      SetServerFlag(AF_SHUTDOWN);
      WakeupSyncerThread();
      ThreadJoin(m_syncer);
      ClearServerFlag(AF_SERVER_INITIALIZED);
      ResetObjectStore();
      ExecuteSQL(L"DROP TABLE syncer_probe");
      ExecuteSQL(L"DROP TABLE syncer_runtime");
   }

   // Waits for the thread's pass; the time-out only guards against a hang.
   static bool WaitForStoredValue(const NetObj &object, const std::wstring &value)
   {
      for (int i = 0; i < 600; i++)
      {
         if (StoredValue(object) == value)
            return true;
         ThreadSleepMs(50);
      }
      return false;
   }

   THREAD m_syncer = INVALID_THREAD_HANDLE;
};
} // namespace

TEST_F(SyncerThreadTest, AWakeupSavesOnlyOnceTheServerHasStartedAndRecordsThePass)
{
   auto probe = Insert(std::make_shared<ProbeObject>(L"woken"));
   {
      LogCapture log;
      m_syncer = StartObjectSyncer();
      WakeupSyncerThread();
      ASSERT_TRUE(WaitUntil([&log] { return log.contains(L"Syncer run completed"); }, 30000));
   }
   EXPECT_EQ(StoredValue(*probe), L"<none>") << "the server has not started yet";

   time_t before = time(nullptr);
   SetServerFlag(AF_SERVER_INITIALIZED);
   WakeupSyncerThread();
   ASSERT_TRUE(WaitForStoredValue(*probe, L"woken"));

   // The pass is recorded after users and persistent storage are saved too.
   wchar_t epoch[TIMESTAMP_TEXT_SIZE];
   std::wstring lastRun = std::wstring(L"Last run at .........: ") + FormatTimestamp(0, epoch);
   CapturingConsole console;
   for (int i = 0; i < 600 && (console.output.empty() || console.output.find(lastRun) != std::wstring::npos); i++)
   {
      console.output.clear();
      ShowSyncerStatistics(&console);
      ThreadSleepMs(50);
   }
   time_t after = time(nullptr);
   bool startShown = false;
   for (time_t t = before; t <= after; t++)
   {
      wchar_t text[TIMESTAMP_TEXT_SIZE];
      startShown = startShown || (console.output.find(FormatTimestamp(t, text)) != std::wstring::npos);
   }
   EXPECT_TRUE(startShown) << Narrow(console.output.c_str());
}
