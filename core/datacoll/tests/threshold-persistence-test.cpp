// Thresholds saved with their item and loaded into a new one through a
// load's statement cache, on a SQLite file and on the PostgreSQL test
// server: definitions, scripts and run-time state in list order, the
// corrections a load makes, rows of removed thresholds, times past 2038,
// and the run-time state reloaded on its own, for one item or for every
// target's items as the server taking over as the active one reloads it.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-objects-load-slots.h>

#include <ovdb.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace
{
// Opens the threshold list to the tests by position. The pointers at() gives out belong to the
// item, and at() does not test the list pointer as count() does, so a test has to load or add
// thresholds before it calls at().
class ThresholdItem : public DCItem
{
 public:
   explicit ThresholdItem(uint32_t id)
       : DCItem(id, L"Disk.Free", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT64, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, nullptr)
   {
   }
   Threshold *at(int index) const { return m_thresholds->get(index); }
   int count() const { return (m_thresholds != nullptr) ? m_thresholds->size() : 0; }
};

class ThresholdPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override { m_hdb = DBConnectionPoolAcquireConnection(); }
   void TearDown() override
   {
      // The statements were prepared on m_hdb, so they are freed before the connection goes back
      // to the pool. Slots that no load used are still null and are skipped.
      for (db_statement_t *statement : m_statements)
      {
         if (statement != nullptr)
            DBFreeStatement(statement);
      }
      DBConnectionPoolReleaseConnection(m_hdb);
      // Rows of every item go, not just the test's own: the tests use fixed identifiers, and one
      // of them counts the whole table.
      ExecuteSQL(L"DELETE FROM thresholds");
   }

   // Passes the same slot array on each call, so a second load in a test runs on the statement the
   // first one prepared.
   bool load(ThresholdItem *item) { return item->loadThresholdsFromDB(m_hdb, m_statements); }

   // Writes a row as an active threshold would leave it: state 1, severity 3, two matches, one
   // clearing sample, reached before maintenance, message "Disk full". Just the identifiers,
   // function, both sample counts and event time vary; the check is operation 4 against the value
   // 5.
   static void InsertRow(uint32_t thresholdId, uint32_t itemId, int function, int sampleCount, int deactivationSampleCount,
                         const wchar_t *lastEventTimestamp = L"0")
   {
      ExecuteSQL((L"INSERT INTO thresholds (threshold_id,item_id,sequence_number,fire_value,check_function,check_operation,sample_count,"
                  L"event_code,rearm_event_code,repeat_interval,current_state,current_severity,last_event_timestamp,match_count,"
                  L"clear_match_count,state_before_maint,last_event_message,is_disabled,deactivation_sample_count,"
                  L"regenerate_on_value_change) VALUES (" +
                  std::to_wstring(thresholdId) + L"," + std::to_wstring(itemId) + L",0,'5'," + std::to_wstring(function) + L",4," +
                  std::to_wstring(sampleCount) + L",17,18,-1,1,3," + lastEventTimestamp + L",2,1,'1','Disk full','0'," +
                  std::to_wstring(deactivationSampleCount) + L",'1')")
                     .c_str());
   }

   db_handle_t *m_hdb = nullptr;
   // Starts out all null, which marks a statement as not prepared yet; TearDown() frees what the
   // loads put here.
   db_statement_t *m_statements[LOAD_SLOT_COUNT] = {};
};
} // namespace

TEST_F(ThresholdPersistenceTest, DefinitionsAndStateComeBackInListOrder)
{
   ThresholdItem item(601);
   const wchar_t *values[] = {L"10G", L"%{free-limit}"};
   for (int i = 0; i < 2; i++)
   {
      auto threshold = new Threshold(&item);
      threshold->createId();
      // The first threshold has a number with a multiplier, the second a macro and a script, so
      // both kinds of definition go through the save and the load.
      threshold->setFunction(i == 0 ? F_LAST : F_SCRIPT, OP_LE, values[i]);
      threshold->setSampleCounts(2, 3);
      threshold->setEvents(4100 + i, 4200 + i);
      threshold->setRepeatInterval(600);
      threshold->setRegenerateOnValueChange(true);
      if (i == 1)
         threshold->setScript(L"  return $1 < $2;  ");
      item.addThreshold(threshold);
   }
   ItemValue low(L"1", Timestamp(), false);
   ItemValue fvalue, tvalue;
   // Two samples are needed: the first 1 below 10G makes the match count 1, the second makes it 2
   // and activates the threshold. That count of 2 is what the loaded copy must show.
   item.at(0)->check(low, {}, fvalue, tvalue, nullptr, &item);
   item.at(0)->check(low, {}, fvalue, tvalue, nullptr, &item);
   // check() only hands the function value back in fvalue; the caller stores it in the threshold,
   // and without this step there would be no last checked value to save.
   item.at(0)->setLastCheckedValue(fvalue);
   ASSERT_TRUE(item.at(0)->isReached());
   ASSERT_TRUE(item.saveThresholdsToDB(m_hdb));

   // A separate object with the same item identifier, so whatever it holds can only have come from
   // the rows.
   ThresholdItem loaded(601);
   ASSERT_TRUE(load(&loaded));
   ASSERT_EQ(loaded.count(), 2);
   for (int i = 0; i < 2; i++)
   {
      SCOPED_TRACE(i);
      EXPECT_EQ(loaded.at(i)->getId(), item.at(i)->getId());
      // equals() compares definitions, so run-time state needs its own checks below.
      EXPECT_TRUE(loaded.at(i)->equals(*item.at(i)));
   }
   // 10G is 10 × 1000³, more than 32 bits hold, hence the 64-bit read.
   EXPECT_EQ(loaded.at(0)->getValue().getInt64(), 10000000000LL);
   EXPECT_TRUE(loaded.at(0)->isReached());
   EXPECT_EQ(loaded.at(0)->getMatchCount(), 2);
   EXPECT_STREQ(loaded.at(0)->getLastCheckedValue().getString(), L"1");
   EXPECT_TRUE(loaded.at(1)->isUsingMacros());
   EXPECT_TRUE(loaded.at(1)->hasScript());
   EXPECT_FALSE(loaded.at(1)->isReached());
   EXPECT_NE(m_statements[LOAD_SLOT_DCI_THRESHOLDS], nullptr);
}

TEST_F(ThresholdPersistenceTest, ALoadCorrectsSampleCountsThatCannotWork)
{
   // A zero count means different things to the two functions. F_LAST gets 1 for both counts,
   // while F_AVERAGE keeps its zero span, with which it never matches, and its valid clearing
   // count of 2 stays as stored.
   InsertRow(11, 611, F_LAST, 0, 0);
   InsertRow(12, 612, F_AVERAGE, 0, 2);
   ThresholdItem last(611), average(612);
   ASSERT_TRUE(load(&last));
   ASSERT_TRUE(load(&average));
   EXPECT_EQ(last.at(0)->getSampleCount(), 1u);
   EXPECT_EQ(last.at(0)->getDeactivationSampleCount(), 1);
   EXPECT_EQ(average.at(0)->getSampleCount(), 0u);
   EXPECT_EQ(average.at(0)->getDeactivationSampleCount(), 2);
}

// Older servers stored any count a client sent; a check over a loaded one
// spans no more values than the limit.
TEST_F(ThresholdPersistenceTest, AStoredSampleCountBeyondTheLimitIsReadAsTheLimit)
{
   // The function decides what becomes of a stored count. For F_AVERAGE a -1 becomes the limit and
   // is logged, for F_LAST it becomes 1 with no warning, and 10000 for F_SUM passes unchanged.
   const struct
   {
      int function;
      int stored;
      uint32_t loaded;
      bool warned;
   } rows[] = {{F_AVERAGE, -1, MAX_THRESHOLD_SAMPLE_COUNT, true},
               {F_ABS_DEVIATION, 2000000, MAX_THRESHOLD_SAMPLE_COUNT, true},
               {F_SUM, 10000, 10000, false},
               {F_LAST, -1, 1, false}};
   // Each row gets its own threshold and item, 21 with 621 up to 24 with 624, because earlier rows
   // stay in the table during the loop.
   uint32_t id = 21;
   for (const auto &row : rows)
   {
      SCOPED_TRACE(row.stored);
      InsertRow(id, 600 + id, row.function, row.stored, 1);
      ThresholdItem item(600 + id);
      // A new capture for each row, so a warning from an earlier one cannot satisfy this check.
      LogCapture log;
      ASSERT_TRUE(load(&item));
      // An assertion that ends the test, because the check below works over this many samples and
      // should not run with an unlimited count.
      ASSERT_EQ(item.at(0)->getSampleCount(), row.loaded);
      EXPECT_EQ(log.contains(L"stored sample count"), row.warned);
      ItemValue value(L"1", Timestamp(), false);
      ItemValue fvalue, tvalue;
      EXPECT_NE(item.at(0)->check(value, {}, fvalue, tvalue, nullptr, &item), ThresholdCheckResult::ACTIVATED) << "1 is not above 5";
      id++;
   }
}

TEST_F(ThresholdPersistenceTest, TimesPast2038AndTheLastEventSurviveALoadAndASave)
{
   // 4102444800 seconds is the start of 2100 in UTC, beyond the 2147483647 that a signed 32-bit
   // time can hold.
   InsertRow(21, 621, F_LAST, 1, 1, L"4102444800");
   ThresholdItem item(621);
   ASSERT_TRUE(load(&item));
   EXPECT_EQ(static_cast<int64_t>(item.at(0)->getLastEventTimestamp()), 4102444800LL);
   EXPECT_EQ(std::wstring(item.at(0)->getLastEventMessage().cstr()), L"Disk full");
   EXPECT_EQ(item.at(0)->getCurrentSeverity(), 3);
   EXPECT_TRUE(item.at(0)->wasReachedBeforeMaintenance());
   // The save writes back what was loaded, so a time or flag cut short on either way would show in
   // the columns read next.
   ASSERT_TRUE(item.saveThresholdsToDB(m_hdb));
   EXPECT_EQ(QueryValue(L"SELECT last_event_timestamp FROM thresholds WHERE threshold_id=21"), L"4102444800");
   EXPECT_EQ(QueryValue(L"SELECT state_before_maint FROM thresholds WHERE threshold_id=21"), L"1");
}

TEST_F(ThresholdPersistenceTest, RowsOfRemovedThresholdsGoWithTheNextSave)
{
   InsertRow(31, 631, F_LAST, 1, 1);
   InsertRow(32, 631, F_LAST, 1, 1);
   InsertRow(33, 632, F_LAST, 1, 1);
   ThresholdItem item(631);
   ASSERT_TRUE(load(&item));
   ASSERT_EQ(item.count(), 2);
   // Stands for the same item after threshold 31 was removed. The copy made with true keeps the
   // identifier 32, so the save finds its existing row instead of adding another.
   ThresholdItem kept(631);
   kept.addThreshold(new Threshold(*item.at(1), true));
   ASSERT_TRUE(kept.saveThresholdsToDB(m_hdb));
   EXPECT_EQ(QueryValue(L"SELECT COUNT(*) FROM thresholds WHERE item_id=631"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT threshold_id FROM thresholds WHERE item_id=631"), L"32");
   ASSERT_TRUE(kept.deleteThresholdsFromDB(m_hdb));
   // Counts without a condition: the one row left is 33 of item 632, which neither the save nor
   // the delete for item 631 may touch.
   EXPECT_EQ(QueryValue(L"SELECT COUNT(*) FROM thresholds"), L"1");
}

TEST_F(ThresholdPersistenceTest, RunTimeStateReloadsWithoutTheDefinition)
{
   InsertRow(41, 641, F_LAST, 1, 1);
   ThresholdItem item(641);
   ASSERT_TRUE(load(&item));
   // Changes a definition column, fire_value, together with the state columns, to tell what the
   // reload takes over from what it must leave alone.
   ExecuteSQL(L"UPDATE thresholds SET current_state=0,current_severity=0,match_count=0,fire_value='99',last_checked_value='7' "
              L"WHERE threshold_id=41");
   db_result_t *result = DBSelect(m_hdb, THRESHOLD_STATE_QUERY);
   ASSERT_NE(result, nullptr);
   // Maps a threshold identifier, the query's first column, to its row number. The query is not
   // limited to one item, so the same result and map can serve many items.
   std::map<uint32_t, int> rows;
   for (int i = 0; i < DBGetNumRows(result); i++)
      rows[DBGetFieldUInt32(result, i, 0)] = i;
   item.reloadThresholdState(result, rows);
   // Freed before the checks, so what they read must be held by the threshold itself.
   DBFreeResult(result);
   EXPECT_FALSE(item.at(0)->isReached());
   EXPECT_EQ(item.at(0)->getCurrentSeverity(), 0);
   EXPECT_EQ(item.at(0)->getMatchCount(), 0);
   EXPECT_STREQ(item.at(0)->getLastCheckedValue().getString(), L"7");
   // Still 5 although the row now says 99: the reload does not touch the definition.
   EXPECT_STREQ(item.at(0)->getValue().getString(), L"5");
}

namespace
{
// Puts nodes with items into the object store, where ReloadThresholdStates(), which is given no
// items, has to find them.
class ThresholdStateReloadTest : public ThresholdPersistenceTest
{
 protected:
   void TearDown() override
   {
      ExecuteSQL(L"DELETE FROM dct_threshold_instances");
      // The override replaces the base cleanup, so it must be called by hand or the connection
      // would never return to the pool. The object store goes last, and the pointers in m_items
      // are not used after that.
      ThresholdPersistenceTest::TearDown();
      ResetObjectStore();
   }

   // A node's item with one threshold per identifier, saved as they stand.
   void addItem(const wchar_t *address, uint32_t itemId, std::initializer_list<uint32_t> thresholdIds)
   {
      auto node = Insert(std::make_shared<Node>(address, Address(address), 0));
      auto item = new DCItem(itemId, L"Disk.Free", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT64, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node);
      for (uint32_t id : thresholdIds)
      {
         auto threshold = new Threshold(item);
         threshold->setId(id);
         threshold->setFunction(F_LAST, OP_GT, L"5");
         item->addThreshold(threshold);
      }
      // A failed assertion leaves just this helper, not the test, and the item would then be
      // missing from m_items.
      ASSERT_TRUE(node->addDCObject(item, false, false));
      ASSERT_TRUE(item->saveThresholdsToDB(m_hdb));
      m_items.push_back(item);
   }

   std::vector<DCItem *> m_items;
};
} // namespace

TEST_F(ThresholdStateReloadTest, EveryTargetsThresholdsContinueFromTheStoredState)
{
   addItem(L"10.27.0.1", 651, {51, 52});
   addItem(L"10.27.0.2", 652, {53});
   // Changes the rows behind the live thresholds, which are still inactive, so an active state
   // seen later must come from the reload. Threshold 52 is left out on purpose as the one that
   // must not change.
   ExecuteSQL(L"UPDATE thresholds SET current_state=1,current_severity=4,last_event_timestamp=4102444800,match_count=3,"
              L"state_before_maint='1',last_checked_value='12',last_event_message='Disk low',clear_match_count=1 "
              L"WHERE threshold_id IN (51,53)");
   // Three instance rows but two thresholds, 90 and 91, which is why the log line below speaks of
   // 2.
   ExecuteSQL(L"INSERT INTO dct_threshold_instances (threshold_id,instance_id,instance,match_count,is_active,tt_row_number,"
              L"clear_match_count,maint_copy) VALUES (90,1,'eth0',1,'1',0,0,'0'),(90,2,'eth1',0,'0',1,0,'0'),(91,1,'/',2,'1',0,0,'1')");
   LogCapture log(2);

   ASSERT_TRUE(ReloadThresholdStates());

   for (uint32_t id : {51u, 53u})
   {
      SCOPED_TRACE(id);
      const Threshold *threshold = (id == 51) ? m_items[0]->getThresholdById(id) : m_items[1]->getThresholdById(id);
      EXPECT_TRUE(threshold->isReached());
      EXPECT_EQ(threshold->getCurrentSeverity(), 4);
      EXPECT_EQ(static_cast<int64_t>(threshold->getLastEventTimestamp()), 4102444800LL);
      EXPECT_EQ(threshold->getMatchCount(), 3);
      EXPECT_EQ(threshold->getClearMatchCount(), 1);
      EXPECT_TRUE(threshold->wasReachedBeforeMaintenance());
      EXPECT_STREQ(threshold->getLastCheckedValue().getString(), L"12");
      EXPECT_EQ(std::wstring(threshold->getLastEventMessage().cstr()), L"Disk low");
   }
   // Its row was read too, as one of the 3 in the log line, but says inactive: state is matched by
   // threshold, not by item.
   EXPECT_FALSE(m_items[0]->getThresholdById(52)->isReached());
   EXPECT_TRUE(log.contains(L"Threshold runtime state reloaded from database (3 DCI thresholds, 2 table DCI thresholds with instances)"))
       << log.dump();
}

TEST_F(ThresholdStateReloadTest, AThresholdWithoutARowKeepsItsState)
{
   addItem(L"10.27.0.3", 653, {54});
   ItemValue high(L"9", Timestamp(), false);
   ItemValue fvalue, tvalue;
   Threshold *threshold = m_items[0]->getThresholdById(54);
   threshold->check(high, {}, fvalue, tvalue, nullptr, m_items[0]);
   ASSERT_TRUE(threshold->isReached());
   // With the row gone the reload finds nothing for threshold 54, which must not be taken for an
   // inactive state.
   ExecuteSQL(L"DELETE FROM thresholds");

   ASSERT_TRUE(ReloadThresholdStates());
   EXPECT_TRUE(threshold->isReached());
   EXPECT_EQ(threshold->getMatchCount(), 1);
}

TEST_F(ThresholdStateReloadTest, AnUnreadableTableStopsTheReloadBeforeAnyThresholdChanges)
{
   addItem(L"10.27.0.4", 654, {55});
   // Makes row and live threshold differ; if they agreed, a reload that had changed thresholds
   // before failing would go unnoticed.
   ExecuteSQL(L"UPDATE thresholds SET current_state=1 WHERE threshold_id=55");
   ExecuteSQL(L"ALTER TABLE dct_threshold_instances RENAME TO dct_threshold_instances_away");
   bool reloaded = ReloadThresholdStates();
   // Renamed back before the checks, since TearDown() deletes from the table under its usual name.
   ExecuteSQL(L"ALTER TABLE dct_threshold_instances_away RENAME TO dct_threshold_instances");
   EXPECT_FALSE(reloaded);
   EXPECT_FALSE(m_items[0]->getThresholdById(55)->isReached());
}
