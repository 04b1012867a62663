// A table item's last value as clients, last-values lists and the web
// interface see it, before the first value and with an active threshold,
// on the database the value and the instance state are stored in.
#include "writer-fixture.h"

#include "lookup-tree.h"

#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-threshold.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovtable.h>

#include <string>
#include <vector>

namespace
{
// Tells three situations apart: the text of a string, "<null>" for an explicit JSON null, and
// "<other>" for a member that is absent or of another type. An absent member gives a null pointer,
// which jansson's type checks accept and answer with false.
std::string Text(json_t *json, const char *member)
{
   json_t *value = json_object_get(json, member);
   return json_is_string(value) ? json_string_value(value) : (json_is_null(value) ? "<null>" : "<other>");
}

class TableLastValueTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Values then go into the shared "tdata" table, the one TearDown clears. Without the flag
      // the node would need a data table of its own.
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.9.6.1"), 0));
      item = std::make_shared<DCTable>(7100, L"Disks", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node,
                                       L"Disk usage");
      auto threshold = std::make_unique<DCTableThreshold>();
      DCTableConditionGroup group;
      group.addCondition(DCTableCondition(L"usage", OP_GT, L"90"));
      threshold->addGroup(group);
      item->addThreshold(std::move(threshold));
   }
   void TearDown() override
   {
      item.reset();
      ClearTables({L"tdata", L"dct_threshold_instances"});
      ResetObjectStore();
   }

   // Stores one value with two rows, of which only "/" at 95 exceeds the limit of 90; "/var" stays
   // at 40. The time is fixed, so a second call in the same test would repeat the timestamp.
   void push()
   {
      auto value = std::make_shared<Table>();
      value->addColumn(L"disk", DCI_DATA_TYPE_STRING, nullptr, true);
      value->addColumn(L"usage", DCI_DATA_TYPE_INT32);
      for (const auto &[disk, usage] : {std::pair{L"/", 95}, std::pair{L"/var", 40}})
      {
         value->addRow();
         value->set(0, disk);
         value->set(1, static_cast<int32_t>(usage));
      }
      bool updateStatus;
      ASSERT_EQ(item->processNewValue(Timestamp::fromMilliseconds(4102444800000), value, &updateStatus, false), DCE_SUCCESS);
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<DCTable> item;
};
} // namespace

TEST_F(TableLastValueTest, WithoutAValueTheReportsSayNone)
{
   OVCPMessage msg;
   item->fillLastValueMessage(&msg);
   EXPECT_EQ(msg.getFieldAsInt64(VID_TIMESTAMP_MS), 0);
   EXPECT_FALSE(msg.isFieldExist(VID_TABLE_NUM_ROWS));
   EXPECT_EQ(msg.getFieldAsInt16(VID_DCI_NO_VALUE), 0);

   json_t *json = item->lastValueToJSON();
   EXPECT_EQ(Text(json, "timestamp"), "<null>");
   EXPECT_EQ(Text(json, "type"), "table");
   EXPECT_EQ(Text(json, "lastCollectionError"), "SUCCESS");
   EXPECT_FALSE(json_is_true(json_object_get(json, "hasActiveThreshold")));
   // Without an active threshold the member is left out, not written as null.
   EXPECT_EQ(json_object_get(json, "threshold"), nullptr);
   json_decref(json);
}

TEST_F(TableLastValueTest, TheLastValueAndTheActiveThresholdAreReported)
{
   push();
   // The error arrives after the value and does not displace it: the message still carries the two
   // rows together with the error count and the error code.
   item->processNewError(DCE_COMM_ERROR, Timestamp::now());

   OVCPMessage msg;
   item->fillLastValueMessage(&msg);
   EXPECT_EQ(msg.getFieldAsInt64(VID_TIMESTAMP_MS), 4102444800000);
   EXPECT_EQ(Table(msg).getNumRows(), 2);
   EXPECT_EQ(msg.getFieldAsInt32(VID_ERROR_COUNT), 1);
   EXPECT_EQ(msg.getFieldAsInt16(VID_DCI_LAST_COLLECTION_ERROR), DCE_COMM_ERROR);

   struct Case
   {
      const wchar_t *column, *instance;
      int dataType;
      const wchar_t *cell; // null: no field
   };
   // Without a column the cell is empty text and has no type, and an unknown column gives the
   // same. An unknown instance still reports the column's type but has no cell, because no row was
   // found to take it from.
   const Case cases[] = {
      {nullptr, nullptr, DCI_DATA_TYPE_NULL, L""},
      {L"usage", L"/var", DCI_DATA_TYPE_INT32, L"40"},
      {L"free", L"/var", DCI_DATA_TYPE_NULL, L""},
      {L"usage", L"/home", DCI_DATA_TYPE_INT32, nullptr},
   };
   for (const Case &c : cases)
   {
      OVCPMessage record;
      wchar_t text[64];
      // The record starts at field 100, so the numbers read below are offsets: 6 for the type, 7
      // for the cell, 10 for the kind of item, and 31 for the condition text.
      item->fillLastValueSummaryMessage(&record, 100, c.column, c.instance);
      EXPECT_EQ(record.getFieldAsInt32(106), c.dataType);
      if (c.cell != nullptr)
         EXPECT_STREQ(record.getFieldAsString(107, text, 64), c.cell);
      else
         EXPECT_FALSE(record.isFieldExist(107));
      EXPECT_EQ(record.getFieldAsInt16(110), DCO_TYPE_TABLE);
      EXPECT_EQ(record.getFieldAsInt16(122), 1);
      // The threshold is reported whichever cell was asked for. The "/var" cell is 40 and below
      // the limit, but the "/" row keeps the item's threshold active.
      EXPECT_STREQ(record.getFieldAsString(131, text, 64), L"usage > 90");
   }

   json_t *json = item->lastValueToJSON();
   // This is 4102444800000 milliseconds since the epoch, written in UTC with its millisecond part.
   EXPECT_EQ(Text(json, "timestamp"), "2100-01-01T00:00:00.000Z");
   EXPECT_EQ(Text(json, "origin"), "agent");
   EXPECT_EQ(Text(json, "status"), "active");
   EXPECT_EQ(Text(json, "lastCollectionError"), "COMM_ERROR");
   EXPECT_TRUE(json_is_true(json_object_get(json, "hasActiveThreshold")));
   json_t *threshold = json_object_get(json, "threshold");
   EXPECT_EQ(Text(threshold, "condition"), "usage > 90");
   EXPECT_EQ(Text(threshold, "currentSeverity"), "normal");
   EXPECT_EQ(Text(threshold, "activationEvent"), "SYS_TABLE_THRESHOLD_ACTIVATED");
   EXPECT_TRUE(json_is_true(json_object_get(threshold, "isReached")));
   json_decref(json);

   json_t *table = TableToJson(*item->getLastValue());
   EXPECT_EQ(Text(table, "origin"), "agent");
   EXPECT_EQ(json_object_get(table, "source"), nullptr);
   EXPECT_EQ(Text(json_array_get(json_object_get(table, "columns"), 1), "dataType"), "int32");
   EXPECT_EQ(Text(json_array_get(json_object_get(table, "columns"), 0), "dataType"), "string");
   json_decref(table);
}
