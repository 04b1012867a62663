// An item's custom schedules and access list (a set: the database returns
// it in its own order) saved and read back through
// the load's statement cache; the rows a save replaces; the deletes queued
// to the writers, and the serialised task that terminates the item's
// alarms unless the configuration turns it off.
#include "writer-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-objects-load-slots.h>
#include <ovcore-server.h>

#include <ovdb.h>
#include <ovstrlist.h>
#include <ovthreadpool.h>

#include <condition_variable>
#include <mutex>
#include <set>

namespace
{
// The using declarations open the two loaders to the tests, which can then run each one alone,
// without the rest of an item's load. The item has no owner.
class PersistedItem : public DCItem
{
 public:
   PersistedItem(uint32_t id, int scheduleType)
       : DCItem(id, L"Agent.Uptime", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_UINT32, scheduleType, nullptr, DCI_RETENTION_DEFAULT, nullptr, nullptr)
   {
   }
   using DCObject::loadAccessList;
   using DCObject::loadCustomSchedules;
};

// The statements a load pass prepares, freed at the end of the pass.
class LoadPass
{
 public:
   // One connection serves the whole pass, because a prepared statement can only be used on the
   // connection it was prepared on.
   LoadPass() : m_hdb(DBConnectionPoolAcquireConnection()) {}
   ~LoadPass()
   {
      // Statements go first and the connection last: once released, the connection may be handed
      // to another user of the pool. Slots that no loader filled are still null and are skipped.
      for (db_statement_t *statement : m_statements)
      {
         if (statement != nullptr)
            DBFreeStatement(statement);
      }
      DBConnectionPoolReleaseConnection(m_hdb);
   }
   db_handle_t *hdb() const { return m_hdb; }
   db_statement_t **statements() { return m_statements; }

 private:
   db_handle_t *m_hdb;
   // Starts as all null pointers, which is how a loader knows that its statement has yet to be
   // prepared and how a test sees that no query was needed.
   db_statement_t *m_statements[LOAD_SLOT_COUNT] = {};
};

// Returns a new list meant for setSchedules, which takes it over, so callers do not free it.
StringList *Schedules(std::initializer_list<const wchar_t *> texts)
{
   auto list = new StringList();
   for (const wchar_t *text : texts)
      list->add(text);
   return list;
}

IntegerArray<uint32_t> Users(std::initializer_list<uint32_t> ids)
{
   IntegerArray<uint32_t> list;
   for (uint32_t id : ids)
      list.add(id);
   return list;
}

bool Save(DCObject *item)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = item->saveToDatabase(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   return saved;
}

// Empties both tables for all items, since the tests share one database and count rows in it.
void DeleteRows()
{
   ExecuteSQL(L"DELETE FROM dci_schedules");
   ExecuteSQL(L"DELETE FROM dci_access");
}
} // namespace

TEST(DCObjectPersistence, SchedulesAndAccessListsComeBackInOrder)
{
   const uint32_t groupId = 0x40000007;
   // Two items are needed: the first load prepares the statements and the second reuses them.
   // Their second schedules differ, so a reused statement still bound to the first id would show
   // up as the wrong text.
   for (uint32_t id : {501u, 502u})
   {
      PersistedItem item(id, DCI_SCHEDULE_ADVANCED);
      item.setSchedules(Schedules({L"*/5 * * * *", (id == 501) ? L"0 12 * * 1-5" : L"%[lib::schedule]"}));
      item.setAccessList(Users({12, groupId, 3}));
      ASSERT_TRUE(Save(&item));
   }

   // Lives outside the loop so that both items share the same statement slots.
   LoadPass pass;
   for (uint32_t id : {501u, 502u})
   {
      PersistedItem loaded(id, DCI_SCHEDULE_ADVANCED);
      // A user already in the list must be gone after the load. If loading appended instead of
      // replacing, 99 would turn up in the set below.
      loaded.setAccessList(Users({99}));
      ASSERT_TRUE(loaded.loadCustomSchedules(pass.hdb(), pass.statements()));
      ASSERT_TRUE(loaded.loadAccessList(pass.hdb(), pass.statements()));
      StringList schedules = loaded.getSchedules();
      ASSERT_EQ(schedules.size(), 2) << id;
      EXPECT_STREQ(schedules.get(0), L"*/5 * * * *");
      EXPECT_STREQ(schedules.get(1), (id == 501) ? L"0 12 * * 1-5" : L"%[lib::schedule]");
      IntegerArray<uint32_t> users = loaded.getAccessList();
      // The set makes the comparison independent of row order but would also swallow duplicates,
      // so the size of the list is checked separately.
      std::set<uint32_t> userSet(users.begin(), users.end());
      EXPECT_EQ(userSet, (std::set<uint32_t>{3, 12, groupId})) << id;
      EXPECT_EQ(users.size(), 3) << id;
   }
   EXPECT_NE(pass.statements()[LOAD_SLOT_DCI_SCHEDULES], nullptr);
   EXPECT_NE(pass.statements()[LOAD_SLOT_DCI_ACCESS_LIST], nullptr);
   DeleteRows();
}

// A user who switches the schedule type back finds the schedules written.
TEST(DCObjectPersistence, ADefaultScheduleItemKeepsItsStoredSchedulesButDoesNotReadThem)
{
   PersistedItem item(511, DCI_SCHEDULE_DEFAULT);
   item.setSchedules(Schedules({L"0 * * * *", L"30 * * * *"}));
   ASSERT_TRUE(Save(&item));
   EXPECT_EQ(RowCount(L"dci_schedules WHERE item_id=511"), 2);

   PersistedItem loaded(511, DCI_SCHEDULE_DEFAULT);
   LoadPass pass;
   // Skipping the read counts as success. The slot that stays null shows that no query was even
   // prepared, while the row count above shows the schedules are in the table.
   EXPECT_TRUE(loaded.loadCustomSchedules(pass.hdb(), pass.statements()));
   EXPECT_TRUE(loaded.getSchedules().isEmpty());
   EXPECT_EQ(pass.statements()[LOAD_SLOT_DCI_SCHEDULES], nullptr);
   DeleteRows();
}

TEST(DCObjectPersistence, ASaveReplacesTheRowsListsAUserOnceAndAnEmptyListLeavesNone)
{
   PersistedItem item(521, DCI_SCHEDULE_ADVANCED);
   item.setSchedules(Schedules({L"1 * * * *", L"2 * * * *", L"3 * * * *"}));
   item.setAccessList(Users({5, 6}));
   ASSERT_TRUE(Save(&item));

   // User 7 is listed twice but stored once. With users 5 and 6 removed by the same save, two rows
   // remain; four would mean the old ones had been left behind.
   item.setAccessList(Users({7, 8, 7}));
   ASSERT_TRUE(Save(&item));
   EXPECT_EQ(RowCount(L"dci_access WHERE dci_id=521"), 2);

   // Three schedules shrink to one. Numbering starts again at 1 with the save and does not
   // continue after the old rows.
   item.setSchedules(Schedules({L"4 * * * *"}));
   item.setAccessList(Users({}));
   ASSERT_TRUE(Save(&item));
   EXPECT_EQ(RowCount(L"dci_access WHERE dci_id=521"), 0);
   EXPECT_EQ(RowCount(L"dci_schedules WHERE item_id=521"), 1);
   EXPECT_EQ(QueryValue(L"SELECT schedule_id FROM dci_schedules WHERE item_id=521"), L"1");

   // A null list is accepted and means no schedules, so the save only deletes.
   item.setSchedules(nullptr);
   ASSERT_TRUE(Save(&item));
   EXPECT_EQ(RowCount(L"dci_schedules WHERE item_id=521"), 0);
   DeleteRows();
}

namespace
{
// Holds the alarm termination queue behind a task of its own, so the test
// sees what a deletion queued there.
class BlockedAlarmQueue
{
 public:
   BlockedAlarmQueue()
   {
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      // Tasks with one key run one after another, so whatever is queued under it later waits until
      // this one returns.
      ThreadPoolExecuteSerialized(g_mainThreadPool, KEY,
                                  [this]()
                                  {
                                     std::unique_lock<std::mutex> lock(m_mutex);
                                     // The predicate covers a wake-up without cause and the case
                                     // where the flag was set before the wait began.
                                     m_released.wait(lock, [this]() { return m_open; });
                                  });
   }
   // The blocking task uses this object's mutex and condition, so it has to be let go, and the
   // pool destroyed, before the members are. The inner block drops the lock before the
   // notification, so the woken task can take it at once.
   ~BlockedAlarmQueue()
   {
      {
         std::lock_guard<std::mutex> lock(m_mutex);
         m_open = true;
      }
      m_released.notify_all();
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
   }
   // The blocking task is part of the count and is taken off: one termination behind it makes 2 -
   // 1 = 1.
   int queued() const { return ThreadPoolGetSerializedRequestCount(g_mainThreadPool, KEY) - 1; }

   // Has to equal the key the deletion queues under, or queued() would stay at 0 in each case.
   static constexpr const wchar_t *KEY = L"TerminateDataCollectionAlarms";

 private:
   std::mutex m_mutex;
   std::condition_variable m_released;
   bool m_open = false;
};
} // namespace

TEST(DCObjectPersistence, DeletingRemovesTheRowsOnTheCallersConnectionAndQueuesTheAlarmTerminationUnlessTurnedOff)
{
   // With the variable absent the alarms are terminated, just as with "1"; only "0" turns it off.
   struct Case
   {
      const wchar_t *terminateAlarms;
      int queuedTerminations;
   } cases[] = {{nullptr, 1}, {L"1", 1}, {L"0", 0}};
   // Each case takes a fresh id, 531 to 533, so its row counts cannot be met by rows of another
   // case.
   uint32_t id = 530;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.terminateAlarms != nullptr ? Narrow(c.terminateAlarms) : "default");
      Variables variables;
      if (c.terminateAlarms != nullptr)
         variables.push_back({L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", c.terminateAlarms});
      WriterRun run(true, variables);
      PersistedItem item(++id, DCI_SCHEDULE_ADVANCED);
      item.setSchedules(Schedules({L"* * * * *"}));
      item.setAccessList(Users({4}));
      ASSERT_TRUE(Save(&item));

      // Must exist before the deletion, which queues into the global pool set up here. Declared
      // last, it is also torn down first, ahead of the item and the writers.
      BlockedAlarmQueue alarms;
      item.deleteFromDatabase();
      EXPECT_EQ(alarms.queued(), c.queuedTerminations);
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_TRUE(item.deleteRows(hdb));
      DBConnectionPoolReleaseConnection(hdb);
      // Deletes may still be waiting with the writers, so the rows are counted only after they
      // have finished.
      run.finish();
      EXPECT_EQ(RowCount(L"dci_schedules WHERE item_id=" + std::to_wstring(id)), 0);
      EXPECT_EQ(RowCount(L"dci_access WHERE dci_id=" + std::to_wstring(id)), 0);
   }
}
