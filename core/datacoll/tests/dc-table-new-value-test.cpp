// Table values on their way into the database and through the table
// thresholds: a file-system table whose usage column the item's script
// fills, thresholds on "usage > 90" per instance with their events seen
// through the event observer, the instance rows they store, the packed
// table stored and read back as the last value, a refused insert, and the
// values a table item refuses or does not check.
#include "writer-fixture.h"

#include "lookup-tree.h"
#include "netobj-test-observers.h"
#include "posted-event-parameters.h"

#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-kernel-settings.h>

#include <ovdb.h>
#include <ovtable.h>

#include <functional>

namespace
{
// The start of the year 2100 in UTC. Times this far ahead cannot fall behind the offline data
// relevance time, so values pushed with them are not skipped by the threshold check for their age.
const int64_t TABLE_BASE_MS = 4102444800000;

Timestamp TableTime(int64_t second)
{
   return Timestamp::fromMilliseconds(TABLE_BASE_MS + second * 1000);
}

// Rows of "disk", "used" and "size"; the script adds the usage.
std::shared_ptr<Table> Disks(std::initializer_list<std::tuple<const wchar_t *, int, int>> rows)
{
   // "disk" is the instance column, whose text names the row in events and stored instances.
   // "usage" is added but left unset, so the script has a column to write to.
   auto table = std::make_shared<Table>();
   table->addColumn(L"disk", DCI_DATA_TYPE_STRING, nullptr, true);
   table->addColumn(L"used", DCI_DATA_TYPE_INT32);
   table->addColumn(L"size", DCI_DATA_TYPE_INT32);
   table->addColumn(L"usage", DCI_DATA_TYPE_INT32);
   for (const auto &[disk, used, size] : rows)
   {
      table->addRow();
      table->set(0, disk);
      table->set(1, static_cast<int32_t>(used));
      table->set(2, static_cast<int32_t>(size));
   }
   return table;
}

// Event code, "row", "instance" and "instanceMissing" of an event.
using InstanceEvents = std::vector<std::tuple<uint32_t, std::wstring, std::wstring, std::wstring>>;

class TableValueTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.9.5.1"), 0));
      item = makeItem(DCI_RETENTION_DEFAULT);
   }
   void TearDown() override
   {
      item.reset();
      ClearTables({L"tdata", L"dct_threshold_instances"});
      ResetObjectStore();
   }

   // Makes an item with a new identifier, the usage script and one threshold with default events
   // and sample counts. It is not added to the node, which a test has to do itself when it needs
   // that.
   std::shared_ptr<DCTable> makeItem(int retentionType)
   {
      auto table = std::make_shared<DCTable>(++m_lastId, L"FileSystems", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, retentionType,
                                             nullptr, node, L"File systems");
      // $1 is the table being processed. The usage is used * 100 / size, so 194 of 200 gives 97.
      table->setTransformationScript(
          L"for (i = 0; i < $1.rowCount; i++) $1.set(i, \"usage\", $1.get(i, \"used\") * 100 / $1.get(i, \"size\"));");
      auto threshold = std::make_unique<DCTableThreshold>();
      DCTableConditionGroup group;
      group.addCondition(DCTableCondition(L"usage", OP_GT, L"90"));
      threshold->addGroup(group);
      table->addThreshold(std::move(threshold));
      return table;
   }

   // The first threshold of the fixture's item, whose identifier is the key of the stored instance
   // rows.
   uint32_t thresholdId() const
   {
      IntegerArray<uint32_t> ids;
      item->getThresholdIdList(&ids);
      return ids.get(0);
   }

   DataCollectionError push(int64_t second, const std::shared_ptr<Table> &value, const std::shared_ptr<DCTable> &target = nullptr)
   {
      // Starts as true so that the check after the call proves the flag was really written. The
      // result is returned unchecked, because some tests expect a refusal.
      bool updateStatus = true;
      DataCollectionError rc = ((target != nullptr) ? target : item)->processNewValue(TableTime(second), value, &updateStatus, false);
      EXPECT_FALSE(updateStatus);
      return rc;
   }

   InstanceEvents posted(size_t from = 0)
   {
      InstanceEvents result;
      std::vector<PostedEvent> all = events.events();
      for (size_t i = from; i < all.size(); i++)
         result.emplace_back(all[i].code, Parameter(all[i], L"row"), Parameter(all[i], L"instance"), Parameter(all[i], L"instanceMissing"));
      return result;
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<DCTable> item;
   EventRecorder events;

 private:
   // The item made in SetUp is the first and gets 7001, which is the 0x00001B59 expected in an
   // event parameter below. Making another item before it would change that text.
   uint32_t m_lastId = 7000;
};
} // namespace

TEST_F(TableValueTest, ScriptFilledUsageActivatesAndDeactivatesEachInstance)
{
   ASSERT_EQ(push(1, Disks({{L"/", 95, 100}, {L"/var", 50, 100}})), DCE_SUCCESS);
   ASSERT_EQ(posted(), (InstanceEvents{{SYS_TABLE_THRESHOLD_ACTIVATED, L"0", L"/", L"<none>"}}));
   PostedEvent activation = events.events()[0];
   // An activation has no "instanceMissing" parameter; that one comes with deactivations only.
   EXPECT_EQ(ParameterNames(activation), (std::vector<std::wstring>{L"dciName", L"dciDescription", L"dciId", L"row", L"instance"}));
   EXPECT_EQ(activation.sourceObjectId, node->getId());
   EXPECT_EQ(activation.dciId, item->getId());
   EXPECT_EQ(Parameter(activation, L"dciName"), L"FileSystems");
   EXPECT_EQ(Parameter(activation, L"dciId"), L"0x00001B59");

   // "/" is still above the limit and raises no second event. "/var" rises to 97 and activates on
   // its own, which shows that state is kept per instance and not per threshold.
   ASSERT_EQ(push(2, Disks({{L"/", 96, 100}, {L"/var", 194, 200}})), DCE_SUCCESS);
   EXPECT_EQ(posted(1), (InstanceEvents{{SYS_TABLE_THRESHOLD_ACTIVATED, L"1", L"/var", L"<none>"}}));
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM dct_threshold_instances WHERE is_active='1' AND threshold_id=" +
                         std::to_wstring(thresholdId()))
                            .c_str()),
             L"2");

   // "/" is present with a low value, so its event gives the row and "instanceMissing" 0. "/var"
   // remains active without an event.
   ASSERT_EQ(push(3, Disks({{L"/", 10, 100}, {L"/var", 97, 100}})), DCE_SUCCESS);
   EXPECT_EQ(posted(2), (InstanceEvents{{SYS_TABLE_THRESHOLD_DEACTIVATED, L"0", L"/", L"0"}}));
   EXPECT_EQ(ParameterNames(events.events()[2]),
             (std::vector<std::wstring>{L"dciName", L"dciDescription", L"dciId", L"row", L"instance", L"instanceMissing"}));

   // "/var" was active and is no longer in the table, so it is deactivated with row -1 and
   // "instanceMissing" 1. "/home" at 20 does not activate anything.
   ASSERT_EQ(push(4, Disks({{L"/home", 20, 100}})), DCE_SUCCESS);
   EXPECT_EQ(posted(3), (InstanceEvents{{SYS_TABLE_THRESHOLD_DEACTIVATED, L"-1", L"/var", L"1"}}));
   EXPECT_FALSE(item->hasActiveThreshold());
   // A deactivated instance is deleted from the database, not kept with an inactive mark.
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM dct_threshold_instances WHERE threshold_id=" + std::to_wstring(thresholdId())).c_str()),
             L"0");
}

TEST_F(TableValueTest, ThePackedTableIsStoredAndLoadsAsTheLastValue)
{
   ASSERT_EQ(push(1, Disks({{L"/", 10, 100}})), DCE_SUCCESS);
   ASSERT_EQ(push(2, Disks({{L"/", 30, 100}, {L"/var", 5, 50}})), DCE_SUCCESS);
   EXPECT_EQ(RowCount(L"tdata WHERE item_id=" + std::to_wstring(item->getId())), 2);

   // A second item takes over the stored rows by having their item identifier changed. Its own
   // memory holds no value, so what loadCache() finds must come from the database, and it picks
   // the later of the two.
   std::shared_ptr<DCTable> loaded = makeItem(DCI_RETENTION_DEFAULT);
   ExecuteSQL((L"UPDATE tdata SET item_id=" + std::to_wstring(loaded->getId())).c_str());
   loaded->loadCache();
   Timestamp timestamp;
   std::shared_ptr<Table> value = loaded->getLastValue(&timestamp);
   ASSERT_NE(value, nullptr);
   EXPECT_EQ(timestamp, TableTime(2));
   ASSERT_EQ(value->getNumRows(), 2);
   // Row 1 is "/var": 5 * 100 / 50. The script's division gives a real number, so the cell reads
   // "10.0" although the column's type is an integer.
   EXPECT_STREQ(value->getAsString(1, value->getColumnIndex(L"usage")), L"10.0");
   // The title is the item's description, not its name.
   EXPECT_STREQ(value->getTitle(), L"File systems");
   EXPECT_EQ(value->getSource(), DCI_ORIGIN_AGENT);
   // A column the last value does not have counts as a string, and known names are found without
   // regard to case.
   EXPECT_EQ(loaded->getColumnDataType(L"free"), DCI_DATA_TYPE_STRING);
   EXPECT_EQ(loaded->getColumnDataType(L"USAGE"), DCI_DATA_TYPE_INT32);

   EXPECT_TRUE(loaded->deleteEntry(TableTime(2)));
   EXPECT_EQ(RowCount(L"tdata"), 1);
   EXPECT_TRUE(loaded->deleteAllData());
   EXPECT_EQ(RowCount(L"tdata"), 0);
}

// Without its per-object table the target cannot take the value: the
// failure is counted, and the value still is the last one and checked.
TEST_F(TableValueTest, ARefusedInsertIsCountedAndTheValueStillChecked)
{
   // SetUp has already set the flag, so it is cleared here, after the item exists. Values are then
   // directed to the node's own data table, which these tests do not create.
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   // The counter belongs to the class and keeps running across tests, so only its difference is
   // compared.
   uint64_t failedBefore = DCTable::getFailedInsertCount();
   ASSERT_EQ(push(1, Disks({{L"/", 99, 100}})), DCE_SUCCESS);
   EXPECT_EQ(DCTable::getFailedInsertCount(), failedBefore + 1);
   EXPECT_NE(item->getLastValue(), nullptr);
   EXPECT_EQ(posted(), (InstanceEvents{{SYS_TABLE_THRESHOLD_ACTIVATED, L"0", L"/", L"<none>"}}));
}

// A value the database refuses at its insert (a second one at the same
// time) rolls its transaction back, and the commit sent with the insert
// does not run: the connection goes on storing the next values.
TEST_F(TableValueTest, AnInsertRefusedAtItsExecutionLeavesTheConnectionUsable)
{
   uint64_t failedBefore = DCTable::getFailedInsertCount();
   ASSERT_EQ(push(1, Disks({{L"/", 10, 100}})), DCE_SUCCESS);
   // The same second gives the same timestamp for the same item, which the table does not accept
   // twice. The caller still gets success; the counter is the sign of the refusal.
   ASSERT_EQ(push(1, Disks({{L"/", 20, 100}})), DCE_SUCCESS);
   EXPECT_EQ(DCTable::getFailedInsertCount(), failedBefore + 1);
   for (int second = 2; second <= 4; second++)
      ASSERT_EQ(push(second, Disks({{L"/", 30, 100}})), DCE_SUCCESS);
   EXPECT_EQ(DCTable::getFailedInsertCount(), failedBefore + 1);
   // One row from the first push and three from the loop; the refused one is absent.
   EXPECT_EQ(RowCount(L"tdata"), 4);
}

// The pool hands the next value its first free connection, which is left
// where its transaction cannot begin: inside a transaction the library does
// not know of (on PostgreSQL one an error aborted), or on PostgreSQL without
// its backend. Such a value is counted, neither stored nor checked against
// the thresholds; the next one is both.
TEST_F(TableValueTest, AValueWhoseTransactionCannotBeginIsNeitherStoredNorChecked)
{
   bool postgres = (CurrentBackend() == Backend::PostgreSQL);
   // Takes a connection, runs one statement and gives the connection back, so the next acquisition
   // gets the same one in the state left here. "succeeds" is the expected outcome, since one of
   // the statements is meant to fail.
   auto onNextConnection = [](const wchar_t *sql, bool succeeds)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_EQ(DBQuery(hdb, sql), succeeds) << Narrow(sql);
      DBConnectionPoolReleaseConnection(hdb);
   };
   auto insideUnknownTransaction = [&]
   {
      // Sent as plain SQL and not through the library's begin call, so the library does not count
      // it. PostgreSQL merely warns about a second BEGIN, so there the division by zero aborts the
      // transaction, and everything up to a rollback is refused.
      onNextConnection(L"BEGIN", true);
      if (postgres)
         onNextConnection(L"SELECT 1/0", false);
   };
   auto withoutBackend = []
   {
      // Both connections are held at once so that they are different: one is to lose its backend,
      // the other gives the order. The 10000 milliseconds make the call wait until the backend has
      // ended, so the next value cannot still find it alive.
      db_handle_t *next = DBConnectionPoolAcquireConnection();
      db_handle_t *admin = DBConnectionPoolAcquireConnection();
      db_result_t *pid = DBSelect(next, L"SELECT pg_backend_pid()");
      ASSERT_NE(pid, nullptr);
      String terminate = String::format(L"SELECT pg_terminate_backend(%d, 10000)", DBGetFieldInt32(pid, 0, 0));
      DBFreeResult(pid);
      EXPECT_TRUE(DBQuery(admin, terminate.cstr()));
      DBConnectionPoolReleaseConnection(admin);
      DBConnectionPoolReleaseConnection(next);
   };
   // Each case pairs the disturbance with the statement that shows or makes the connection usable
   // again: a rollback for the open transaction, a plain query after the lost backend.
   std::vector<std::pair<std::function<void()>, const wchar_t *>> cases{{insideUnknownTransaction, L"ROLLBACK"}};
   if (postgres)
      cases.emplace_back(withoutBackend, L"SELECT 1");

   // Both counters run on through the cases. A repeated second would be refused as a duplicate,
   // and each case leaves exactly one more stored row.
   int64_t second = 0;
   long long stored = 0;
   for (const auto &[provoke, cleanUp] : cases)
   {
      uint64_t failedBefore = DCTable::getFailedInsertCount();
      size_t eventsBefore = events.events().size();
      // The disturbed connection must be the next one taken, so nothing that uses the pool may
      // come between this call and the push.
      provoke();
      ASSERT_EQ(push(++second, Disks({{L"/", 99, 100}})), DCE_SUCCESS);
      // Must run before the second push, which otherwise would meet the same open transaction.
      onNextConnection(cleanUp, true);
      EXPECT_EQ(DCTable::getFailedInsertCount(), failedBefore + 1);
      EXPECT_EQ(RowCount(L"tdata"), stored);
      EXPECT_EQ(posted(eventsBefore), InstanceEvents{}) << "no threshold was checked";

      ASSERT_EQ(push(++second, Disks({{L"/", 98, 100}})), DCE_SUCCESS);
      EXPECT_EQ(DCTable::getFailedInsertCount(), failedBefore + 1);
      EXPECT_EQ(RowCount(L"tdata"), ++stored);
      // The activation appears only now. Had the first value, 99, been checked, the instance would
      // already be active and 98 would raise no event.
      EXPECT_EQ(posted(eventsBefore), (InstanceEvents{{SYS_TABLE_THRESHOLD_ACTIVATED, L"0", L"/", L"<none>"}}));
      // Reloading from nothing clears the threshold's state, so the next case can see an
      // activation again.
      item->reloadThresholdState(nullptr, {});
   }
}

TEST_F(TableValueTest, RefusedAndUncheckedValues)
{
   ASSERT_EQ(push(10, Disks({{L"/", 10, 100}})), DCE_SUCCESS);
   // Second 9 lies before the last value at second 10, and a value older than the last is refused.
   EXPECT_EQ(push(9, Disks({{L"/", 99, 100}})), DCE_COLLECTION_ERROR);

   item->setTransformationScript(L"return DataCollection::NO_SUCH_INSTANCE;");
   std::shared_ptr<Table> before = item->getLastValue();
   EXPECT_EQ(push(11, Disks({{L"/", 99, 100}})), DCE_NO_SUCH_INSTANCE);
   // The same object is still held, so the value the script rejected did not replace it.
   EXPECT_EQ(item->getLastValue(), before);

   // Retention "none": checked, not stored.
   std::shared_ptr<DCTable> unstored = makeItem(DCI_RETENTION_NONE);
   ASSERT_EQ(push(1, Disks({{L"/", 99, 100}}), unstored), DCE_SUCCESS);
   EXPECT_EQ(RowCount(L"tdata WHERE item_id=" + std::to_wstring(unstored->getId())), 0);
   // The one event comes from this item. Neither of the refused values at 99 reached the
   // thresholds of the first item.
   EXPECT_EQ(posted().size(), 1u);

   // Older than the offline data relevance time: stored, not checked.
   int64_t relevanceTime = g_offlineDataRelevanceTime;
   // One day in milliseconds. The global setting is saved before and put back after the value is
   // processed, because other tests share it.
   g_offlineDataRelevanceTime = 86400000;
   std::shared_ptr<DCTable> late = makeItem(DCI_RETENTION_DEFAULT);
   bool updateStatus;
   // push() cannot be used, as its times lie in the future. This value is a minute past the limit,
   // measured from the current clock.
   ASSERT_EQ(late->processNewValue(Timestamp::fromMilliseconds(GetCurrentTimeMs() - g_offlineDataRelevanceTime - 60000),
                                   Disks({{L"/", 99, 100}}), &updateStatus, false),
             DCE_SUCCESS);
   g_offlineDataRelevanceTime = relevanceTime;
   EXPECT_EQ(RowCount(L"tdata WHERE item_id=" + std::to_wstring(late->getId())), 1);
   EXPECT_EQ(posted().size(), 1u);
}

TEST_F(TableValueTest, WithoutAllThresholdsARowThatActivatesOneIsNotCheckedFurther)
{
   auto second = std::make_unique<DCTableThreshold>();
   DCTableConditionGroup group;
   group.addCondition(DCTableCondition(L"usage", OP_GT, L"80"));
   second->addGroup(group);
   // Event codes of its own make this threshold's events distinguishable from those of the first,
   // which keeps the default events.
   second->setEvents(5001, 5002);
   item->addThreshold(std::move(second));

   // 95 satisfies both limits, 90 and 80, but the row stops at the first threshold it activates,
   // so 5001 is not posted.
   ASSERT_EQ(push(1, Disks({{L"/", 95, 100}})), DCE_SUCCESS);
   EXPECT_EQ(posted(), (InstanceEvents{{SYS_TABLE_THRESHOLD_ACTIVATED, L"0", L"/", L"<none>"}}));

   item->setFlags(DCObject::ALL_THRESHOLDS);
   ASSERT_EQ(push(2, Disks({{L"/var", 95, 100}})), DCE_SUCCESS);
   // With the flag, both thresholds activate for "/var". Only the first had ever been active for
   // "/", so its disappearance gives one deactivation and no 5002.
   EXPECT_EQ(posted(1), (InstanceEvents{{SYS_TABLE_THRESHOLD_ACTIVATED, L"0", L"/var", L"<none>"}, {5001, L"0", L"/var", L"<none>"},
                                        {SYS_TABLE_THRESHOLD_DEACTIVATED, L"-1", L"/", L"1"}}));
}

// Maintenance holds the events back and tells the differences at its end
// (an instance gone meanwhile is not among them); the stored instances
// bring the state back to a server taking over.
TEST_F(TableValueTest, MaintenanceDifferencesAndTheStoredStateComeBack)
{
   // The item has to belong to the node here: ReloadThresholdStates() is given no item and must
   // find it through the objects. The node's own copy is then fetched, since that is the one to be
   // reloaded.
   ASSERT_TRUE(node->addDCObject(makeItem(DCI_RETENTION_DEFAULT)->clone(), false, false));
   std::unique_ptr<SharedObjectArray<DCObject>> items(node->getAllDCObjects(0));
   auto owned = std::static_pointer_cast<DCTable>(items->getShared(0));

   ASSERT_EQ(push(1, Disks({{L"/", 95, 100}, {L"/var", 10, 100}}), owned), DCE_SUCCESS);
   owned->saveStateBeforeMaintenance();
   ASSERT_EQ(push(2, Disks({{L"/", 10, 100}, {L"/var", 99, 100}}), owned), DCE_SUCCESS);
   // Counted after the second push, so the events that push posted itself are left out and only
   // those made by the comparison are examined.
   size_t before = events.events().size();
   owned->generateEventsAfterMaintenance();
   // When the state was saved "/" was active and "/var" was not; now it is the other way round.
   // Only the new activation is told, because "/" is no longer among the active instances.
   EXPECT_EQ(posted(before), (InstanceEvents{{SYS_TABLE_THRESHOLD_ACTIVATED, L"1", L"/var", L"<none>"}}));

   IntegerArray<uint32_t> ids;
   owned->getThresholdIdList(&ids);
   // Clears the state in memory while the database rows stay, as on a server that has just
   // started. What the check below finds again must therefore have been read from those rows.
   owned->reloadThresholdState(nullptr, {});
   EXPECT_FALSE(owned->hasActiveThreshold());
   ASSERT_TRUE(ReloadThresholdStates());
   std::unique_ptr<DCTableThreshold> reloaded = owned->getThresholdCopy(ids.get(0));
   ASSERT_EQ(reloaded->getInstances().size(), 1u);
   EXPECT_TRUE(reloaded->getInstances().begin()->second.active);
   // "/var" was in row 1 of the last value, so the row number is restored along with the active
   // state.
   EXPECT_EQ(reloaded->getInstances().begin()->second.row, 1);
   owned.reset();
}
