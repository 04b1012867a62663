// Single-value items and their last values across a restart, on a database
// made by the creation script: a node saved with its items and loaded again
// into a fresh node, the raw-value row an item gets once and the state it
// restores, the source texts a load leaves out, and the first polls a
// start-up delay spreads. Then the deletion of an item, queued to the
// writers and noted for its target's data cleanup, and the owner's
// deletion, which removes every row of its items and detaches the items
// copied from it.
#include "core-db-environment.h"
#include "log-capture.h"
#include "refused-writes.h"
#include "lookup-tree.h"
#include "objects/tests/persist-test-object.h"
#include "writer-fixture.h"

#include <ovcore-classes-template.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-objects.h>
#include <ovstrlist.h>

#include <jansson.h>

#include <ctime>
#include <memory>
#include <string>

namespace
{
// After 2038: 32-bit seconds would lose these.
const time_t LATE_TIME = 4102444800;
// The odd 123 milliseconds make a time cut to whole seconds somewhere between the row and the item
// visible. Some SQL texts below spell the same number out as 4102444800123, so the two must change
// together.
const int64_t LATE_MS = 4102444800123;

// An item with a fixed origin, data type, retention of 45, description and system tag, which the
// first test expects back after a load. As a subclass it also reaches the grace period start,
// which the tests set directly.
class StoredItem : public DCItem
{
 public:
   StoredItem(uint32_t id, const wchar_t *name, int scheduleType, const wchar_t *interval,
              const std::shared_ptr<DataCollectionOwner> &owner)
       : DCItem(id, name, DCI_ORIGIN_SNMP, DCI_DATA_TYPE_COUNTER64, scheduleType, interval, DCI_RETENTION_CUSTOM, L"45", owner,
                L"Octets in", L"iface-in")
   {
   }
   void setGracePeriodStart(time_t t) { m_instanceGracePeriodStart = t; }
};

std::wstring IdText(uint32_t id)
{
   return std::to_wstring(id);
}

// Each test works on one node. It saves that node and reads it back into a second Node object with
// the same id, so what the loaded items show comes from the database and not from the items still
// in memory.
class ItemPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override { node = Insert(std::make_shared<Node>(L"stored", Address(L"10.6.0.1"), 0)); }
   void TearDown() override
   {
      // Tests share item ids, 7104 for one, so rows left here would meet the next test's items.
      // The thresholds table is not in the list: the two tests that save thresholds delete their
      // node themselves.
      ClearTables({L"items", L"raw_dci_values", L"dci_schedules", L"dci_access", L"dc_targets"});
      ResetObjectStore();
   }

   // The node takes over the new item. The returned plain pointer is for setting it up and holds
   // only while the node keeps the item. Without further arguments the item has a custom schedule
   // of 120; a default or advanced schedule goes with a null interval.
   StoredItem *addItem(uint32_t id, const wchar_t *name, int scheduleType = DCI_SCHEDULE_CUSTOM, const wchar_t *interval = L"120")
   {
      auto item = new StoredItem(id, name, scheduleType, interval, node);
      EXPECT_TRUE(node->addDCObject(item, false, false));
      return item;
   }

   // "last > 10", active from the first value above 10.
   static Threshold *addThreshold(StoredItem *item)
   {
      // The item takes over the threshold. Its id is created here because the callers look up the
      // stored row, or the reloaded threshold, by that id.
      auto threshold = new Threshold(item);
      threshold->createId();
      threshold->setFunction(F_LAST, OP_GT, L"10");
      threshold->setSampleCounts(1, 1);
      threshold->setEvents(4100, 4200);
      item->addThreshold(threshold);
      return threshold;
   }

   // Setting the data collection bit is what makes the save write item rows; without it the node
   // is saved alone, as a test below shows. The result is false when the transaction failed, which
   // the rollback test relies on.
   bool saveItems()
   {
      node->setModified(CHANGE_DATA_COLLECTION, false);
      return SaveInTransaction(*node);
   }

   // The start-up delay is read from the configuration during the load, so it is set just before
   // and deleted right after, and no later test sees it. A failed load is recorded but the node is
   // still returned; a lookup of an item in it then gives null.
   std::shared_ptr<Node> load(bool startupDelay = false)
   {
      ConfigWriteStr(L"DataCollection.StartupDelay", startupDelay ? L"1" : L"0", true);
      auto loaded = std::make_shared<Node>();
      PooledConnection hdb;
      StatementCache cache;
      EXPECT_TRUE(loaded->loadFromDatabase(hdb, node->getId(), cache.slots));
      ConfigDelete(L"DataCollection.StartupDelay");
      return loaded;
   }

   // The cast to the owner class is unchecked, so pass only a node or a template. The result is
   // null for an unknown id or an object that is not a single-value item. It keeps the item alive
   // but not its owner: after itemOf(*load(), id) the loaded node is gone, so a test that
   // processes values must hold the node in a variable.
   static std::shared_ptr<DCItem> itemOf(const NetObj &owner, uint32_t itemId)
   {
      return std::dynamic_pointer_cast<DCItem>(static_cast<const DataCollectionOwner &>(owner).getDCObjectById(itemId, 0));
   }

   std::shared_ptr<Node> node;
};
} // namespace

// The ids and counts set here differ from one another, so a column read into the wrong field shows
// up as a wrong number.
TEST_F(ItemPersistenceTest, ANodesItemsComeBackWithTheirDefinition)
{
   StoredItem *item = addItem(7102, L"Iface.InOctets");
   item->setDeltaCalculation(DCM_AVERAGE_PER_SECOND);
   item->setTransformedDataType(DCI_DATA_TYPE_FLOAT);
   item->setUnitName(L"B/s");
   item->setUserTag(L"traffic");
   item->setInstanceName(L"eth0");
   item->setFlags(DCObject::STORE_CHANGES_ONLY);
   item->setSourceNode(31);
   item->setRelatedObject(44);
   item->setTemplateId(90, 9001);
   item->setSampleSaveInterval(3);
   item->setSnmpRawValueType(1);
   item->setSampleCount(5);
   item->setAllRearmedEvent(4005);
   item->setTransformationScript(L"return $1 * 8;");
   item->setThresholdDisableEndTime(LATE_TIME);
   // One minute after the threshold disable time, so that the two times cannot be exchanged
   // unnoticed.
   item->setGracePeriodStart(LATE_TIME + 60);
   addItem(7101, L"Agent.Uptime", DCI_SCHEDULE_DEFAULT, nullptr);
   ASSERT_TRUE(saveItems());

   std::shared_ptr<Node> loaded = load();
   std::unique_ptr<SharedObjectArray<DCObject>> items(loaded->getAllDCObjects(0));
   EXPECT_EQ(items->size(), 2);

   std::shared_ptr<DCItem> back = itemOf(*loaded, 7102);
   ASSERT_NE(back, nullptr);
   EXPECT_EQ(back->getOwnerId(), node->getId());
   EXPECT_EQ(back->getGuid(), item->getGuid());
   EXPECT_STREQ(back->getName().cstr(), L"Iface.InOctets");
   EXPECT_STREQ(back->getDescription().cstr(), L"Octets in");
   EXPECT_STREQ(back->getSystemTag().cstr(), L"iface-in");
   EXPECT_STREQ(back->getUserTag().cstr(), L"traffic");
   EXPECT_STREQ(back->getInstanceName().cstr(), L"eth0");
   EXPECT_STREQ(back->getUnitName().cstr(), L"B/s");
   EXPECT_STREQ(back->getTransformationScriptSource().cstr(), L"return $1 * 8;");
   // A load must compile the script as well as restore its source, otherwise the item would have a
   // text but nothing to run.
   EXPECT_NE(back->getCompiledTransformationScript(), nullptr);
   EXPECT_EQ(back->getOrigin(), DCI_ORIGIN_SNMP);
   EXPECT_EQ(back->getDataType(), DCI_DATA_TYPE_COUNTER64);
   EXPECT_EQ(back->getTransformedDataType(), DCI_DATA_TYPE_FLOAT);
   EXPECT_EQ(back->getDeltaCalculation(), DCM_AVERAGE_PER_SECOND);
   EXPECT_EQ(back->getFlags(), DCObject::STORE_CHANGES_ONLY);
   EXPECT_EQ(back->getSourceNode(), 31u);
   EXPECT_EQ(back->getRelatedObject(), 44u);
   EXPECT_EQ(back->getSnmpRawValueType(), 1);
   EXPECT_EQ(back->getSampleCount(), 5);
   EXPECT_EQ(back->getTemplateId(), 90u);
   EXPECT_EQ(back->getTemplateItemId(), 9001u);
   EXPECT_EQ(back->getPollingScheduleType(), DCI_SCHEDULE_CUSTOM);
   EXPECT_STREQ(back->getPollingIntervalSrc().cstr(), L"120");
   // The effective number is worked out from the source text: "120" gives 120 here, and "45" gives
   // a retention of 45 below.
   EXPECT_EQ(back->getEffectivePollingInterval(), 120);
   EXPECT_EQ(back->getRetentionType(), DCI_RETENTION_CUSTOM);
   EXPECT_STREQ(back->getRetentionTimeSrc().cstr(), L"45");
   EXPECT_EQ(back->getEffectiveRetentionTime(), 45);
   EXPECT_EQ(back->getThresholdDisableEndTime(), LATE_TIME);
   EXPECT_EQ(back->getInstanceGracePeriodStart(), LATE_TIME + 60);
   EXPECT_EQ(back->getStartTime(), 0) << "no start-up delay asked";
   EXPECT_TRUE(back->getCachedValues().empty());
}

// Fields no setter reaches: what the load reads, the next save writes.
TEST_F(ItemPersistenceTest, AggregationStateSurvivesALoadAndASave)
{
   addItem(7103, L"Iface.InOctets");
   ASSERT_TRUE(saveItems());
   ExecuteSQL(L"UPDATE items SET aggregation_disabled='1',aggregation_watermark=4102444800123,state_flags=1 WHERE item_id=7103");
   std::shared_ptr<Node> loaded = load();
   // With the row gone, the values checked below can only come from the loaded item. Had the old
   // row stayed, a save that skipped these columns would pass as well.
   ExecuteSQL(L"DELETE FROM items");
   // saveItems() would save the fixture's node, which never saw the changed columns, so the loaded
   // node is marked and saved directly.
   loaded->setModified(CHANGE_DATA_COLLECTION, false);
   ASSERT_TRUE(SaveInTransaction(*loaded));
   EXPECT_EQ(QueryValue(L"SELECT aggregation_disabled FROM items WHERE item_id=7103"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT aggregation_watermark FROM items WHERE item_id=7103"), L"4102444800123");
   EXPECT_EQ(QueryValue(L"SELECT state_flags FROM items WHERE item_id=7103"), L"1");
}

// Saved on request and with the item, the profile judges values again
// after a restart.
TEST_F(ItemPersistenceTest, TheAnomalyProfileIsSavedOnRequestAndWithTheItem)
{
   StoredItem *item = addItem(7104, L"Temperature");
   // Set before the first save, so that the item loaded later has the flag along with the profile.
   item->setFlags(DCObject::ANOMALY_DETECTION_AI);
   ASSERT_TRUE(saveItems());
   json_t *profile = json_loads(R"({"hardBounds":{"enabled":true,"min":0,"max":100}})", 0, nullptr);
   // The test gives up its own reference on the next line, so the item must not depend on the
   // caller keeping the profile.
   item->setAnomalyProfile(profile);
   json_decref(profile);
   ASSERT_TRUE(item->saveAnomalyProfileToDatabase());
   EXPECT_NE(QueryValue(L"SELECT anomaly_profile FROM items WHERE item_id=7104").find(L"hardBounds"), std::wstring::npos);
   EXPECT_NE(QueryValue(L"SELECT anomaly_profile_timestamp FROM items WHERE item_id=7104"), L"0");

   std::shared_ptr<Node> loaded = load();
   // As in the test above, removing the row proves that the loaded item carried the profile and
   // wrote it back itself.
   ExecuteSQL(L"DELETE FROM items");
   loaded->setModified(CHANGE_DATA_COLLECTION, false);
   ASSERT_TRUE(SaveInTransaction(*loaded));
   EXPECT_NE(QueryValue(L"SELECT anomaly_profile FROM items WHERE item_id=7104").find(L"hardBounds"), std::wstring::npos);

   WriterRun run(true, {});
   std::shared_ptr<DCItem> back = itemOf(*loaded, 7104);
   bool updateStatus;
   // The profile allows 0 to 100, so 101 is an anomaly and 99 clears the mark again. The second
   // value is a second later because a value older than the last one would be refused. The loaded
   // node is still held here, and it has to be: an item without its owner refuses values.
   ASSERT_EQ(back->processNewValue(Timestamp::fromMilliseconds(LATE_MS), L"101", &updateStatus, false), DCE_SUCCESS);
   EXPECT_TRUE(back->isAnomalyDetected());
   ASSERT_EQ(back->processNewValue(Timestamp::fromMilliseconds(LATE_MS + 1000), L"99", &updateStatus, false), DCE_SUCCESS);
   EXPECT_FALSE(back->isAnomalyDetected());
}

TEST_F(ItemPersistenceTest, SettingsAClientOrAnImportGaveComeBackAfterARestart)
{
   StoredItem *item = addItem(7104, L"Iface.InOctets");
   json_t *settings = json_loads(R"({"multiplier":3,"predictionEngine":"holtWinters","aiHint":"peaks at night",
      "hourlyRetention":30,"dailyRetention":400,"mappingTableId":12})", 0, nullptr);
   // Zero is the result of an accepted update; any other number fails the test before anything is
   // saved.
   ASSERT_EQ(item->updateFromJSON(settings, false), 0u);
   json_decref(settings);
   ASSERT_TRUE(saveItems());

   std::shared_ptr<DCItem> back = itemOf(*load(), 7104);
   ASSERT_NE(back, nullptr);
   json_t *json = back->toJson();
   // The expected texts are JSON, not plain values, which is why the strings carry their own
   // quotation marks: a number reads 3, a text reads "holtWinters" with the quotes.
   const char *expected[][2] = {{"multiplier", "3"},      {"predictionEngine", "\"holtWinters\""}, {"aiHint", "\"peaks at night\""},
                                {"hourlyRetention", "30"}, {"dailyRetention", "400"},               {"mappingTableId", "12"}};
   for (const auto &e : expected)
   {
      // The values are single numbers and strings, which jansson writes out only with
      // JSON_ENCODE_ANY. The text belongs to the caller and is freed below, while the value from
      // json_object_get is borrowed and must not be released.
      char *text = json_dumps(json_object_get(json, e[0]), JSON_ENCODE_ANY);
      EXPECT_STREQ(text, e[1]) << e[0];
      free(text);
   }
   json_decref(json);
}

TEST_F(ItemPersistenceTest, ATemplateLoadsItsItemsAndIsNormalAfterwards)
{
   auto source = Insert(std::make_shared<Template>(L"Linux"));
   ASSERT_TRUE(source->addDCObject(new StoredItem(7151, L"System.Load", DCI_SCHEDULE_CUSTOM, L"60", source), false, false));
   source->setModified(CHANGE_DATA_COLLECTION, false);
   ASSERT_TRUE(SaveInTransaction(*source));

   // The empty name must be replaced by the stored one, so the name check below fails if the load
   // leaves it alone.
   auto loaded = std::make_shared<Template>(L"");
   PooledConnection hdb;
   StatementCache cache;
   ASSERT_TRUE(loaded->loadFromDatabase(hdb, source->getId(), cache.slots));
   EXPECT_STREQ(loaded->getName(), L"Linux");
   EXPECT_EQ(loaded->getStatus(), STATUS_NORMAL);
   std::shared_ptr<DCItem> back = itemOf(*loaded, 7151);
   ASSERT_NE(back, nullptr);
   EXPECT_EQ(back->getOwner(), loaded);
   EXPECT_EQ(back->getEffectivePollingInterval(), 60);
}

TEST_F(ItemPersistenceTest, ARestartRestoresTheLastRawValueAndPollTime)
{
   addItem(7201, L"Net.Bytes");
   ASSERT_TRUE(saveItems());
   // The first save creates the raw-value row with no poll recorded yet.
   EXPECT_EQ(QueryValue(L"SELECT last_poll_time FROM raw_dci_values WHERE item_id=7201"), L"0");

   // Takes the place of the writers, which would update this row as values arrive. The save that
   // follows must leave it as it is: writing the initial row again would lose 981273 and the poll
   // time.
   ExecuteSQL(L"UPDATE raw_dci_values SET raw_value='981273',last_poll_time=4102444800123,anomaly_detected='1' WHERE item_id=7201");
   ASSERT_TRUE(saveItems());
   EXPECT_EQ(QueryValue(L"SELECT raw_value FROM raw_dci_values WHERE item_id=7201"), L"981273") << "a second save keeps the writers' row";

   std::shared_ptr<DCItem> back = itemOf(*load(), 7201);
   ASSERT_NE(back, nullptr);
   // One column, last_poll_time, feeds the three times checked here, and each must keep its
   // milliseconds.
   EXPECT_EQ(back->getPrevValueTimestamp(), LATE_MS);
   EXPECT_EQ(back->getLastPollTime(), LATE_MS);
   EXPECT_EQ(back->getLastValueTimestamp(), LATE_MS);
}

// The loaded node saves its thresholds over a row reset to inactive: a
// state lost on the way would stay inactive.
TEST_F(ItemPersistenceTest, ARestartRestoresThresholdsAndTheirState)
{
   WriterRun run(true, {});
   StoredItem *item = addItem(7251, L"Disk.Used");
   uint32_t thresholdId = addThreshold(item)->getId();
   bool updateStatus;
   // 20 is above the limit of 10 and one sample is enough, so the threshold is active when the
   // items are saved and its row holds state 1.
   ASSERT_EQ(item->processNewValue(Timestamp::now(), L"20", &updateStatus, false), DCE_SUCCESS);
   ASSERT_TRUE(saveItems());
   const std::wstring stateQuery = L"SELECT current_state FROM thresholds WHERE threshold_id=" + IdText(thresholdId);
   EXPECT_EQ(QueryValue(stateQuery.c_str()), L"1");

   // Loaded before the row is reset to 0, so state 1 now exists only in the loaded threshold. The
   // save below brings it back to the row, which it could not do if the load had dropped it.
   std::shared_ptr<Node> loaded = load();
   EXPECT_FALSE(itemOf(*loaded, 7251)->isCacheLoaded()) << "the start-up cache load sizes the cache, not the thresholds' load";
   ExecuteSQL(L"UPDATE thresholds SET current_state=0");
   loaded->setModified(CHANGE_DATA_COLLECTION, false);
   ASSERT_TRUE(SaveInTransaction(*loaded));
   EXPECT_EQ(QueryValue(stateQuery.c_str()), L"1");

   // Besides checking that an owner's deletion takes the thresholds along, this clears the rows
   // that TearDown leaves.
   ASSERT_TRUE(DeleteInTransaction(*node));
   run.finish();
   EXPECT_EQ(RowCount(L"thresholds WHERE item_id=7251"), 0);
}

// A crossing after the item's last save reaches the row at once, its last
// event through the threshold state writer, whose stop at shutdown writes
// what is pending.
TEST_F(ItemPersistenceTest, AThresholdCrossedAfterTheLastSaveIsActiveAfterARestart)
{
   WriterRun run(true, {});
   StoredItem *item = addItem(7261, L"Disk.Used");
   Threshold *threshold = addThreshold(item);
   uint32_t thresholdId = threshold->getId();
   // The threshold is saved while still inactive, so the active state found after the load must
   // have been written by the crossing itself.
   ASSERT_TRUE(saveItems());

   StartThresholdStateWriter();
   bool updateStatus;
   ASSERT_EQ(item->processNewValue(Timestamp::now(), L"20", &updateStatus, false), DCE_SUCCESS);
   threshold->markLastEvent(4, L"Disk 'C:' nearly full");
   // Must come before the load: the last event is only pending until the writer stops, and an
   // earlier load could miss its severity and message.
   StopThresholdStateWriter();

   std::shared_ptr<DCItem> back = itemOf(*load(), 7261);
   ASSERT_NE(back, nullptr);
   const Threshold *restored = back->getThresholdById(thresholdId);
   ASSERT_NE(restored, nullptr);
   EXPECT_TRUE(restored->isReached());
   EXPECT_EQ(restored->getCurrentSeverity(), 4);
   EXPECT_STREQ(restored->getLastEventMessage().cstr(), L"Disk 'C:' nearly full");
   EXPECT_EQ(restored->getLastEventTimestamp(), threshold->getLastEventTimestamp());
   ASSERT_TRUE(DeleteInTransaction(*node));
}

TEST_F(ItemPersistenceTest, SourceTextsOfANonCustomTypeAreNotLoaded)
{
   addItem(7301, L"Agent.Uptime", DCI_SCHEDULE_DEFAULT, nullptr);
   ASSERT_TRUE(saveItems());
   // The schedule is not custom already, but StoredItem has custom retention, so the update
   // changes that type too. The texts 300 and 30 are then in the row, and the load must still come
   // back with empty ones.
   ExecuteSQL(L"UPDATE items SET polling_interval_src='300',retention_type='0',retention_time_src='30' WHERE item_id=7301");
   std::shared_ptr<DCItem> back = itemOf(*load(), 7301);
   ASSERT_NE(back, nullptr);
   EXPECT_STREQ(back->getPollingIntervalSrc().cstr(), L"");
   EXPECT_STREQ(back->getRetentionTimeSrc().cstr(), L"");
}

TEST_F(ItemPersistenceTest, ASaveWithoutTheDataCollectionBitWritesNoItemRow)
{
   addItem(7401, L"Agent.Uptime");
   // Beginning and ending a save without writing anything uses up the change that adding the item
   // left on the node. The real save on the next line then has no data collection change to write.
   node->endSave(node->beginSave());
   ASSERT_TRUE(SaveInTransaction(*node));
   EXPECT_EQ(CountRows(L"items", L"node_id", node->getId()), 0);
   EXPECT_EQ(CountRows(L"raw_dci_values", L"item_id", 7401), 0);
}

TEST_F(ItemPersistenceTest, AStartupDelaySpreadsFirstPollsOfLongIntervalsOnly)
{
   addItem(7501, L"Long", DCI_SCHEDULE_CUSTOM, L"60");
   addItem(7502, L"Short", DCI_SCHEDULE_CUSTOM, L"5");
   ASSERT_TRUE(saveItems());
   // The clock is read on both sides of the load, so a slow load cannot fail the test. If the load
   // began at 1000 and ended at 1002, the start time of the 60-second item must lie from 1000 to
   // 1031; the 5-second item gets 0, which means no delay.
   time_t before = time(nullptr);
   std::shared_ptr<Node> loaded = load(true);
   time_t after = time(nullptr);
   time_t start = itemOf(*loaded, 7501)->getStartTime();
   EXPECT_GE(start, before);
   EXPECT_LT(start, after + 30);
   EXPECT_EQ(itemOf(*loaded, 7502)->getStartTime(), 0);
}

TEST_F(ItemPersistenceTest, ADeletedItemsRowsGoWithItsOwnersSave)
{
   // No alarms here, and no pool to run their termination on.
   WriterRun run(true, {{L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", L"0"}});
   // The item takes over the empty list. It therefore has no schedule to save, and the schedule
   // row that the deletion must remove is inserted by hand below.
   addItem(7601, L"Deleted", DCI_SCHEDULE_ADVANCED, nullptr)->setSchedules(new StringList());
   addItem(7602, L"Kept");
   ASSERT_TRUE(saveItems());
   ExecuteSQL(L"INSERT INTO dci_schedules (item_id,schedule_id,schedule) VALUES (7601,1,'* * * * *')");
   // Keeps the item alive after the node lets go of it, so that its deletion can be called a
   // second time.
   std::shared_ptr<DCObject> deleted = node->getDCObjectById(7601, 0);
   ASSERT_TRUE(node->deleteDCObject(7601, true, 0));
   LogCapture log;
   // The repeated call only serves to produce the log message: the item can be on the delete list
   // already only if deleteDCObject put it there.
   deleted->deleteFromDatabase();
   EXPECT_TRUE(
       log.contains(L"attempt to add DCI [7601] to delete list for object stored [" + IdText(node->getId()) + L"] but it is already added"))
       << "the first deletion left the item's collected values to the target's cleanup";
   EXPECT_EQ(RowCount(L"items WHERE item_id=7601"), 1) << "until the owner is saved";
   ASSERT_TRUE(saveItems());
   // Part of the deletion is queued to the writers, so the rows are counted only after they have
   // finished.
   run.finish();
   EXPECT_EQ(RowCount(L"items WHERE item_id=7601"), 0);
   EXPECT_EQ(RowCount(L"raw_dci_values WHERE item_id=7601"), 0);
   EXPECT_EQ(RowCount(L"dci_schedules WHERE item_id=7601"), 0);
   EXPECT_EQ(RowCount(L"items WHERE item_id=7602"), 1);
   EXPECT_EQ(RowCount(L"raw_dci_values WHERE item_id=7602"), 1);
}

// The removed item waits for a save that commits.
TEST_F(ItemPersistenceTest, AnOwnersSaveRolledBackDeletesTheRemovedItemsRowsAtTheNextOne)
{
   WriterRun run(true, {{L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", L"0"}});
   addItem(7651, L"Removed");
   ASSERT_TRUE(saveItems());
   ASSERT_TRUE(node->deleteDCObject(7651, true, 0));
   {
      // Deletions from the items table are refused until the end of this block. The save inside
      // must fail, and the removed item must stay noted, so that the save after the block can
      // delete its row.
      RefusedDeletion refused(L"items");
      EXPECT_FALSE(saveItems());
   }
   EXPECT_EQ(RowCount(L"items WHERE item_id=7651"), 1);
   EXPECT_TRUE(saveItems());
   EXPECT_EQ(RowCount(L"items WHERE item_id=7651"), 0);
   // A further save must also succeed, with the removed item no longer waiting.
   EXPECT_TRUE(saveItems()) << "nothing left to delete";
   run.finish();
}

// Beyond one batch of identifiers, so that full and partial batches both run.
TEST_F(ItemPersistenceTest, DeletingTheOwnerRemovesEveryRowOfItsItemsOnly)
{
   WriterRun run(true, {});
   const uint32_t itemCount = 1234;
   for (uint32_t i = 0; i < itemCount; i++)
   {
      // Each item gets a schedule, a user in its access list and a raw-value row, so that the
      // deletion has rows to remove in each table counted below.
      StoredItem *item = addItem(10000 + i, L"Item", DCI_SCHEDULE_ADVANCED, nullptr);
      auto schedules = new StringList();
      schedules->add(L"*/5 * * * *");
      item->setSchedules(schedules);
      IntegerArray<uint32_t> users;
      users.add(12);
      item->setAccessList(users);
   }
   ASSERT_TRUE(saveItems());

   auto other = Insert(std::make_shared<Node>(L"other", Address(L"10.6.0.2"), 0));
   // An item of another node that names the deleted node as its template and item 10000 as its
   // source. Its id of 20000 lies outside the range of the deleted items, so the counts below
   // cannot mix them up.
   auto copied = new StoredItem(20000, L"Copied", DCI_SCHEDULE_ADVANCED, nullptr, other);
   copied->setTemplateId(node->getId(), 10000);
   auto schedules = new StringList();
   schedules->add(L"0 * * * *");
   copied->setSchedules(schedules);
   ASSERT_TRUE(other->addDCObject(copied, false, false));
   other->setModified(CHANGE_DATA_COLLECTION, false);
   ASSERT_TRUE(SaveInTransaction(*other));

   ASSERT_TRUE(DeleteInTransaction(*node));
   run.finish();
   // BETWEEN includes both ends, hence the minus one: 1234 items have the ids 10000 to 11233.
   const std::wstring ours = L" BETWEEN 10000 AND " + IdText(10000 + itemCount - 1);
   EXPECT_EQ(RowCount(L"items WHERE node_id=" + IdText(node->getId())), 0);
   EXPECT_EQ(RowCount(L"dci_schedules WHERE item_id" + ours), 0);
   EXPECT_EQ(RowCount(L"dci_access WHERE dci_id" + ours), 0);
   EXPECT_EQ(RowCount(L"raw_dci_values WHERE item_id" + ours), 0);

   // The copied item outlives its source with its own rows untouched; only its two references to
   // the template are set to 0.
   EXPECT_EQ(RowCount(L"dci_schedules WHERE item_id=20000"), 1);
   EXPECT_EQ(RowCount(L"raw_dci_values WHERE item_id=20000"), 1);
   EXPECT_EQ(QueryValue(L"SELECT template_id FROM items WHERE item_id=20000"), L"0");
   EXPECT_EQ(QueryValue(L"SELECT template_item_id FROM items WHERE item_id=20000"), L"0");
}
