// Table items across a restart, on a database made by the creation
// script: a node saved with a table item and loaded into a fresh node
// brings back the definition, the columns in their order, the thresholds
// with their condition groups and their instance states; a save without
// columns clears the old column rows; a stored deactivation count below 1
// loads as 1.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "objects/tests/persist-test-object.h"
#include "writer-fixture.h"

#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-datacoll-threshold.h>

#include <ovtable.h>

#include <memory>
#include <string>

namespace
{
// Feeds a node one table item, saves the node and checks what the database holds, either by
// counting rows or by reading a second Node back by the same identifier. addTable builds the item,
// processUsage gives its threshold a value to react to, save commits the node and load reads the
// copy, so a test calls them in that order. The saved node stays alive beside the loaded one,
// which lets a test compare the two directly. The tests use the item number 7300, including in the
// rows they plant by hand.
class TablePersistenceTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"stored", Address(L"10.6.1.1"), 0));
   }
   void TearDown() override
   {
      // RowCount on a bare table name counts the rows of every item, so rows left here would spoil
      // the counts of a later test.
      ClearTables({L"dc_tables", L"dc_table_columns", L"dct_thresholds", L"dct_threshold_conditions", L"dct_threshold_instances", L"tdata",
                   L"dci_schedules", L"dci_access", L"dc_targets"});
      ResetObjectStore();
   }

   // The raw pointer is handed to the node through addDCObject and is not deleted here; a caller
   // uses it while the node holds the item.
   DCTable *addTable()
   {
      auto table = new DCTable(7300, L"FileSystems", DCI_ORIGIN_SNMP, DCI_SCHEDULE_CUSTOM, L"300", DCI_RETENTION_CUSTOM, L"30", node,
                               L"File systems", L"fs");
      // One flags word carries the data type, option bits and, shifted by TCF_AGGREGATE_SHIFT, the
      // aggregation function. This column gets no display name, and the next one gets no OID, so
      // both absent values go through the database too.
      table->addColumn(DCTableColumn(L"INDEX", DCI_DATA_TYPE_INT32 | TCF_INSTANCE_COLUMN, L".1.3.6.1.2.1.25.2.3.1.1"));
      table->addColumn(DCTableColumn(L"usage", DCI_DATA_TYPE_FLOAT | (DCT_AGG_MAX << TCF_AGGREGATE_SHIFT), nullptr, L"Usage %"));
      table->setFlags(DCObject::ALL_THRESHOLDS);
      table->setTransformationScript(L"return;");
      // Two groups with one and two conditions make three condition rows. Groups are alternatives,
      // while the conditions within a group must hold together.
      auto threshold = std::make_unique<DCTableThreshold>();
      DCTableConditionGroup high, odd;
      high.addCondition(DCTableCondition(L"usage", OP_GT, L"90"));
      odd.addCondition(DCTableCondition(L"usage", OP_GT, L"50"));
      odd.addCondition(DCTableCondition(L"INDEX", OP_LIKE, L"*7"));
      threshold->addGroup(high);
      threshold->addGroup(odd);
      threshold->setEvents(4101, 4102);
      // One matching value activates, but three values that don't match are needed to deactivate.
      // The unequal counts show up if the two are swapped on the way.
      threshold->setSampleCounts(1, 3);
      table->addThreshold(std::move(threshold));
      EXPECT_TRUE(node->addDCObject(table, false, false));
      return table;
   }

   // One row, instance 17, with the given usage.
   static DataCollectionError processUsage(DCTable *table, const wchar_t *usage)
   {
      auto value = std::make_shared<Table>();
      // The last argument makes INDEX the instance column, so the threshold state of this row is
      // kept under the text "17".
      value->addColumn(L"INDEX", DCI_DATA_TYPE_INT32, nullptr, true);
      value->addColumn(L"usage", DCI_DATA_TYPE_FLOAT);
      value->addRow();
      value->set(0, L"17");
      value->set(1, usage);
      bool updateStatus;
      return table->processNewValue(Timestamp::fromMilliseconds(4102444800000), value, &updateStatus, false);
   }

   bool save()
   {
      // The mark tells the save that the data collection part has changed. It is set on each call,
      // so a test can change items without marking the node itself.
      node->setModified(CHANGE_DATA_COLLECTION, false);
      return SaveInTransaction(*node);
   }

   std::shared_ptr<DCTable> load()
   {
      // The fresh node is kept in a member because the returned item belongs to it; a local node
      // would be gone when this method returns.
      loaded = std::make_shared<Node>();
      PooledConnection hdb;
      StatementCache cache;
      EXPECT_TRUE(loaded->loadFromDatabase(hdb, node->getId(), cache.slots));
      // The result is null when item 7300 was not loaded or is not a table item.
      return std::dynamic_pointer_cast<DCTable>(loaded->getDCObjectById(7300, 0));
   }

   std::shared_ptr<Node> node;
   // Filled by load and, unlike node, not passed to Insert. A second load releases this test's
   // hold on the earlier copy.
   std::shared_ptr<Node> loaded;
};
} // namespace

TEST_F(TablePersistenceTest, ATableItemComesBackWithColumnsThresholdsAndInstances)
{
   DCTable *table = addTable();
   // Usage 60.5 fails the first group (over 90) but meets the second: it is over 50 and instance
   // 17 matches "*7". One sample is enough, so the instance is active before the save.
   ASSERT_EQ(processUsage(table, L"60.5"), DCE_SUCCESS);
   ASSERT_TRUE(save());

   std::shared_ptr<DCTable> back = load();
   ASSERT_NE(back, nullptr);
   EXPECT_STREQ(back->getName().cstr(), L"FileSystems");
   EXPECT_STREQ(back->getDescription().cstr(), L"File systems");
   EXPECT_STREQ(back->getSystemTag().cstr(), L"fs");
   EXPECT_EQ(back->getOrigin(), DCI_ORIGIN_SNMP);
   EXPECT_EQ(back->getFlags(), DCObject::ALL_THRESHOLDS);
   EXPECT_EQ(back->getPollingInterval(), 300);
   EXPECT_EQ(back->getRetentionTime(), 30);
   EXPECT_STREQ(back->getTransformationScriptSource().cstr(), L"return;");
   EXPECT_EQ(back->getGuid(), table->getGuid());

   std::vector<DCTableColumn> columns = back->getColumns();
   ASSERT_EQ(columns.size(), 2u);
   EXPECT_STREQ(columns[0].getName(), L"INDEX");
   EXPECT_TRUE(columns[0].isInstanceColumn());
   EXPECT_STREQ(columns[0].getSnmpOid().toString().cstr(), L".1.3.6.1.2.1.25.2.3.1.1");
   // No display name was given for this column, so its name stands in for it.
   EXPECT_STREQ(columns[0].getDisplayName(), L"INDEX");
   EXPECT_EQ(columns[1].getFlags(), DCI_DATA_TYPE_FLOAT | (DCT_AGG_MAX << TCF_AGGREGATE_SHIFT));
   EXPECT_EQ(columns[1].getSnmpOid().length(), 0u);
   EXPECT_STREQ(columns[1].getDisplayName(), L"Usage %");

   // The threshold's identifier is not chosen by the test, so the loaded one is compared with that
   // of the original item.
   IntegerArray<uint32_t> ids, backIds;
   table->getThresholdIdList(&ids);
   back->getThresholdIdList(&backIds);
   ASSERT_EQ(backIds.size(), 1);
   EXPECT_EQ(backIds.get(0), ids.get(0));
   std::unique_ptr<DCTableThreshold> threshold = back->getThresholdCopy(ids.get(0));
   EXPECT_TRUE(threshold->equals(*table->getThresholdCopy(ids.get(0))));
   EXPECT_EQ(threshold->getConditionAsText(), L"(usage > 90) OR (usage > 50 AND INDEX LIKE *7)");
   EXPECT_EQ(threshold->getDeactivationSampleCount(), 3);
   // The copy carries the instance states, so this shows that the activation by usage 60.5 was
   // stored and loaded.
   ASSERT_EQ(threshold->getInstances().size(), 1u);
   EXPECT_TRUE(threshold->getInstances().begin()->second.active);
   EXPECT_STREQ(threshold->getInstances().begin()->first.cstr(), L"17");
}

TEST_F(TablePersistenceTest, ASaveWithoutColumnsClearsTheOldColumnRows)
{
   // The row is planted before the item exists. The item added next has no columns, so the save
   // has nothing to insert and must still delete this row.
   ExecuteSQL(L"INSERT INTO dc_table_columns (table_id,sequence_number,column_name,snmp_oid,flags,display_name) VALUES (7300,1,'old',NULL,0,'old')");
   ASSERT_TRUE(node->addDCObject(
       new DCTable(7300, L"Bare", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node), false, false));
   ASSERT_TRUE(save());
   EXPECT_EQ(RowCount(L"dc_table_columns"), 0);
   // The item's own row proves that the save did write the item.
   EXPECT_EQ(RowCount(L"dc_tables WHERE item_id=7300"), 1);
}

TEST_F(TablePersistenceTest, AStoredDeactivationCountBelowOneLoadsAsOne)
{
   addTable();
   ASSERT_TRUE(save());
   // One condition in the first group and two in the second.
   EXPECT_EQ(RowCount(L"dct_threshold_conditions"), 3);
   // This overwrites the stored 3 behind the node's back, so the value 1 found below can only come
   // from the loading.
   ExecuteSQL(L"UPDATE dct_thresholds SET deactivation_sample_count=0");
   std::shared_ptr<DCTable> back = load();
   IntegerArray<uint32_t> ids;
   back->getThresholdIdList(&ids);
   EXPECT_EQ(back->getThresholdCopy(ids.get(0))->getDeactivationSampleCount(), 1);
}

TEST_F(TablePersistenceTest, DeletingTheOwnerRemovesEveryRowOfItsTableItems)
{
   DCTable *table = addTable();
   ASSERT_EQ(processUsage(table, L"95"), DCE_SUCCESS);
   ASSERT_TRUE(save());
   // Rows must exist before the deletion, otherwise the zero counts below would prove nothing.
   // Usage 95 meets the first group and so creates the instance row.
   ASSERT_GT(RowCount(L"dct_threshold_instances"), 0);
   ASSERT_GT(RowCount(L"dct_threshold_conditions"), 0);

   ASSERT_TRUE(DeleteInTransaction(*node));
   for (const wchar_t *rows : {L"dc_tables", L"dc_table_columns", L"dct_thresholds", L"dct_threshold_conditions", L"dct_threshold_instances"})
      EXPECT_EQ(RowCount(rows), 0) << rows;
}

TEST_F(TablePersistenceTest, ATimeBeyond32BitsSurvivesARestart)
{
   const time_t late = 7258118400; // 2200-01-01, beyond 32 bits
   // Cut to 32 bits, the time would come back as 7258118400 - 4294967296 = 2963151104.
   addTable()->setThresholdDisableEndTime(late);
   ASSERT_TRUE(save());
   std::shared_ptr<DCTable> back = load();
   ASSERT_NE(back, nullptr);
   EXPECT_EQ(back->getThresholdDisableEndTime(), late);
}
