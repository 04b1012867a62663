// Thresholds saved with their item and loaded into a new one through a
// load's statement cache, on a SQLite file and on the PostgreSQL test
// server: definitions, scripts and run-time state in list order, the
// corrections a load makes, rows of removed thresholds, times past 2038,
// and the run-time state reloaded on its own.
#include "core-db-environment.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-object-load-slots.h>

#include <ovdb.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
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
      for (db_statement_t *statement : m_statements)
      {
         if (statement != nullptr)
            DBFreeStatement(statement);
      }
      DBConnectionPoolReleaseConnection(m_hdb);
      ExecuteSQL(L"DELETE FROM thresholds");
   }

   bool load(ThresholdItem *item) { return item->loadThresholdsFromDB(m_hdb, m_statements); }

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
   item.at(0)->check(low, {}, fvalue, tvalue, nullptr, &item);
   item.at(0)->check(low, {}, fvalue, tvalue, nullptr, &item);
   item.at(0)->setLastCheckedValue(fvalue);
   ASSERT_TRUE(item.at(0)->isReached());
   ASSERT_TRUE(item.saveThresholdsToDB(m_hdb));

   ThresholdItem loaded(601);
   ASSERT_TRUE(load(&loaded));
   ASSERT_EQ(loaded.count(), 2);
   for (int i = 0; i < 2; i++)
   {
      SCOPED_TRACE(i);
      EXPECT_EQ(loaded.at(i)->getId(), item.at(i)->getId());
      EXPECT_TRUE(loaded.at(i)->equals(*item.at(i)));
   }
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

TEST_F(ThresholdPersistenceTest, TimesPast2038AndTheLastEventSurviveALoadAndASave)
{
   InsertRow(21, 621, F_LAST, 1, 1, L"4102444800");
   ThresholdItem item(621);
   ASSERT_TRUE(load(&item));
   EXPECT_EQ(static_cast<int64_t>(item.at(0)->getLastEventTimestamp()), 4102444800LL);
   EXPECT_EQ(std::wstring(item.at(0)->getLastEventMessage().cstr()), L"Disk full");
   EXPECT_EQ(item.at(0)->getCurrentSeverity(), 3);
   EXPECT_TRUE(item.at(0)->wasReachedBeforeMaintenance());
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
   ThresholdItem kept(631);
   kept.addThreshold(new Threshold(*item.at(1), true));
   ASSERT_TRUE(kept.saveThresholdsToDB(m_hdb));
   EXPECT_EQ(QueryValue(L"SELECT COUNT(*) FROM thresholds WHERE item_id=631"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT threshold_id FROM thresholds WHERE item_id=631"), L"32");
   ASSERT_TRUE(kept.deleteThresholdsFromDB(m_hdb));
   EXPECT_EQ(QueryValue(L"SELECT COUNT(*) FROM thresholds"), L"1");
}

TEST_F(ThresholdPersistenceTest, RunTimeStateReloadsWithoutTheDefinition)
{
   InsertRow(41, 641, F_LAST, 1, 1);
   ThresholdItem item(641);
   ASSERT_TRUE(load(&item));
   ExecuteSQL(L"UPDATE thresholds SET current_state=0,current_severity=0,match_count=0,fire_value='99',last_checked_value='7' "
              L"WHERE threshold_id=41");
   db_result_t *result = DBSelect(m_hdb, THRESHOLD_STATE_QUERY);
   ASSERT_NE(result, nullptr);
   std::map<uint32_t, int> rows;
   for (int i = 0; i < DBGetNumRows(result); i++)
      rows[DBGetFieldUInt32(result, i, 0)] = i;
   item.reloadThresholdState(result, rows);
   DBFreeResult(result);
   EXPECT_FALSE(item.at(0)->isReached());
   EXPECT_EQ(item.at(0)->getCurrentSeverity(), 0);
   EXPECT_EQ(item.at(0)->getMatchCount(), 0);
   EXPECT_STREQ(item.at(0)->getLastCheckedValue().getString(), L"7");
   EXPECT_STREQ(item.at(0)->getValue().getString(), L"5");
}
