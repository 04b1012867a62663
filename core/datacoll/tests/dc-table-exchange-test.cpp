// A table item's columns and thresholds in the client's item message and
// in JSON: both forms read back into another item, duplicate column names
// renamed, the members JSON leaves out or clears, and the threshold
// identifiers a client may keep: only those the item owns.
#include "dc-test-fixture.h"

#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-threshold.h>

#include <ovcp-fields.h>
#include <ovjson.h>
#include <ovtable.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
std::vector<std::wstring> ColumnNames(const DCTable &item)
{
   std::vector<std::wstring> names;
   for (const DCTableColumn &column : item.getColumns())
      names.push_back(column.getName());
   return names;
}

// The identifiers come back in list order, so tests can address a threshold by position and
// compare whole lists with one check.
std::vector<uint32_t> ThresholdIds(const DCTable &item)
{
   IntegerArray<uint32_t> ids;
   item.getThresholdIdList(&ids);
   return std::vector<uint32_t>(ids.begin(), ids.end());
}

class TableExchangeTest : public DataCollectionTest
{
 protected:
   // Each call takes the next identifier but builds the same definition. Two items from here
   // therefore have thresholds that compare equal while their identifiers differ, which the round
   // trips and the ownership test both depend on.
   std::shared_ptr<DCTable> makeTable()
   {
      auto item = std::make_shared<DCTable>(++m_lastId, L"Disks", DCI_ORIGIN_SNMP, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                                            nullptr, node);
      // The data type and the instance mark share one flags value, so a later comparison of
      // getFlags() covers both at once. The aggregation function of the next column is shifted
      // into the same number.
      item->addColumn(DCTableColumn(L"index", DCI_DATA_TYPE_INT32 | TCF_INSTANCE_COLUMN, L".1.3.6.1.2.1.25.2.3.1.1"));
      item->addColumn(DCTableColumn(L"usage", DCI_DATA_TYPE_FLOAT | (DCT_AGG_AVERAGE << TCF_AGGREGATE_SHIFT), nullptr, L"Usage"));
      auto threshold = std::make_unique<DCTableThreshold>();
      DCTableConditionGroup group;
      group.addCondition(DCTableCondition(L"usage", OP_GT, L"90"));
      group.addCondition(DCTableCondition(L"index", OP_NE, L"1"));
      threshold->addGroup(group);
      // The first number is the activation count: a row must match in two checks before the
      // threshold is active. The ownership test checks its row twice for this reason.
      threshold->setSampleCounts(2, 3);
      item->addThreshold(std::move(threshold));
      return item;
   }

 private:
   // Incremented before use, so the first item is 8001. The JSON test creates item 8100 by hand,
   // and the numbers made here have to stay below that.
   uint32_t m_lastId = 8000;
};
} // namespace

TEST_F(TableExchangeTest, TheMessageFormReadsBackAndRenamesDuplicateColumns)
{
   auto source = makeTable();
   OVCPMessage msg;
   source->createMessage(&msg);
   EXPECT_EQ(msg.getFieldAsInt32(VID_NUM_COLUMNS), 2);
   EXPECT_EQ(msg.getFieldAsInt32(VID_NUM_THRESHOLDS), 1);

   // The target starts with a threshold of its own, so finding exactly one after the update shows
   // that the list in the message replaces the old one instead of adding to it.
   auto target = makeTable();
   target->updateFromMessage(msg);
   std::vector<DCTableColumn> columns = target->getColumns();
   ASSERT_EQ(columns.size(), 2u);
   EXPECT_STREQ(columns[0].getSnmpOid().toString().cstr(), L".1.3.6.1.2.1.25.2.3.1.1");
   EXPECT_STREQ(columns[1].getDisplayName(), L"Usage");
   EXPECT_EQ(columns[1].getFlags(), source->getColumns()[1].getFlags());
   std::vector<uint32_t> ids = ThresholdIds(*target);
   ASSERT_EQ(ids.size(), 1u);
   // The definitions are compared, not the identifiers. The message carries the source's threshold
   // identifier, which the target does not own, so the target's threshold gets another one.
   EXPECT_TRUE(target->getThresholdCopy(ids[0])->equals(*source->getThresholdCopy(ThresholdIds(*source)[0])));

   // Only columns are sent here. Each takes a block of ten fields, so the third starts at
   // VID_LIST_BASE_3 + 20.
   OVCPMessage triple;
   triple.setField(VID_NUM_COLUMNS, int32_t(3));
   for (uint32_t i = 0; i < 3; i++)
      DCTableColumn(L"name", DCI_DATA_TYPE_STRING).fillMessage(&triple, VID_LIST_BASE_3 + i * 10);
   target->updateFromMessage(triple);
   EXPECT_EQ(ColumnNames(*target), (std::vector<std::wstring>{L"name", L"name_2", L"name_3"}));
   // The message has no threshold count, which reads as zero, so the list is emptied. The JSON
   // form differs: there an absent member leaves the list alone.
   EXPECT_TRUE(ThresholdIds(*target).empty());
}

// Each earlier name, renamed ones included, is taken without regard to case.
TEST_F(TableExchangeTest, ADuplicateColumnNameTakesTheLowestFreeNumber)
{
   struct RenameCase
   {
      std::vector<std::wstring> sent;
      std::vector<std::wstring> kept;
   };
   // In the third case the second "a" becomes "a_2", so the "a_2" sent after it is itself a
   // duplicate and gets its own suffix, "a_2_2". In the fourth, "x_3" is already taken, so the
   // repeated "x" becomes "x_2", then skips to "x_4" and "x_5". An empty name counts as a name too
   // and is numbered like the others.
   std::vector<RenameCase> cases = {
       {{L"a", L"A", L"a"}, {L"a", L"A_2", L"a_3"}},
       {{L"a_2", L"a", L"a"}, {L"a_2", L"a", L"a_3"}},
       {{L"a", L"a", L"a_2"}, {L"a", L"a_2", L"a_2_2"}},
       {{L"x", L"x_3", L"x", L"x", L"x"}, {L"x", L"x_3", L"x_2", L"x_4", L"x_5"}},
       {{L"", L""}, {L"", L"_2"}},
   };
   // With 20000 equal names, a search that started again at 2 for each column would make about 200
   // million attempts. The expected names run from "n" and "n_2" to "n_20000".
   RenameCase run{std::vector<std::wstring>(20000, L"n"), {L"n"}};
   for (size_t i = 2; i <= run.sent.size(); i++)
      run.kept.push_back(L"n_" + std::to_wstring(i));
   cases.push_back(std::move(run));

   auto item = makeTable();
   // One item takes all the cases in turn, so names left by an earlier update must not count as
   // taken. The first case leaves "A_2" behind, yet the second keeps its "a_2" unchanged.
   for (const RenameCase &c : cases)
   {
      SCOPED_TRACE(c.sent.size() > 8 ? L"a long run" : c.sent[0] + L"...");
      OVCPMessage msg;
      msg.setField(VID_NUM_COLUMNS, static_cast<int32_t>(c.sent.size()));
      for (uint32_t i = 0; i < c.sent.size(); i++)
         DCTableColumn(c.sent[i].c_str(), DCI_DATA_TYPE_STRING).fillMessage(&msg, VID_LIST_BASE_3 + i * 10);
      item->updateFromMessage(msg);
      EXPECT_EQ(ColumnNames(*item), c.kept);
   }
}

// A count beyond the fields a message holds only walks absent fields, and
// under the item's lock: an element takes at least one field.
TEST_F(TableExchangeTest, CountsBeyondTheMessageReadNoMoreElementsThanItsFields)
{
   // A reader that trusted this count would loop more than two billion times, so the test
   // finishing in reasonable time is part of what it shows.
   constexpr int32_t CLAIMED = INT32_MAX;
   struct CountCase
   {
      const char *count;
      // Writes nothing but counts into the message; the elements they announce have no fields of
      // their own.
      std::function<void(OVCPMessage &)> claim;
   };
   const CountCase cases[] = {
       {"columns", [](OVCPMessage &msg) { msg.setField(VID_NUM_COLUMNS, CLAIMED); }},
       {"thresholds", [](OVCPMessage &msg) { msg.setField(VID_NUM_THRESHOLDS, CLAIMED); }},
       {"groups",
        [](OVCPMessage &msg)
        {
           msg.setField(VID_NUM_THRESHOLDS, int32_t(1));
           // Field 5 of a threshold's block holds its number of groups. The threshold count has to
           // be set as well, or the reader would not get as far as this field.
           msg.setField(VID_LIST_BASE_2 + 5, CLAIMED);
        }},
       {"conditions",
        [](OVCPMessage &msg)
        {
           msg.setField(VID_NUM_THRESHOLDS, int32_t(1));
           msg.setField(VID_LIST_BASE_2 + 5, int32_t(1));
           // The condition count of the first group follows the group count. One threshold and one
           // group are announced so that the reader reaches it.
           msg.setField(VID_LIST_BASE_2 + 6, CLAIMED);
        }},
   };
   for (const CountCase &c : cases)
   {
      SCOPED_TRACE(c.count);
      OVCPMessage msg;
      c.claim(msg);
      auto item = makeTable();
      item->updateFromMessage(msg);
      // Columns, thresholds, groups and conditions each count as one element. The "conditions"
      // message holds three fields, so the item may end up with three elements at most, such as
      // one threshold with one group and one condition.
      size_t elements = item->getColumns().size();
      for (uint32_t id : ThresholdIds(*item))
      {
         elements++;
         // The copy is held in a local variable so that it outlives the loop over its groups.
         std::unique_ptr<DCTableThreshold> threshold = item->getThresholdCopy(id);
         for (const DCTableConditionGroup &group : threshold->getGroups())
            elements += 1 + group.getConditions().size();
      }
      EXPECT_LE(elements, msg.getFieldCount());
   }
}

TEST_F(TableExchangeTest, TheJsonFormReadsBackAndNullClearsWhileAbsentKeeps)
{
   auto source = makeTable();
   // toJson() hands over a reference that this test must release. The column and condition found
   // below are borrowed from it and must not be used after json_decref().
   json_t *json = source->toJson();
   json_t *column = json_array_get(json_object_get(json, "columns"), 1);
   EXPECT_STREQ(json_string_value(json_object_get(column, "dataType")), "float");
   EXPECT_STREQ(json_string_value(json_object_get(column, "aggregationFunction")), "min");
   // A column without a display name writes the member as JSON null. Had the member been left out,
   // the lookup would give a null pointer, for which json_is_null() is false.
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(json_object_get(json, "columns"), 0), "displayName")));
   // This is the second condition of the only group, the one that compares "index" with OP_NE.
   json_t *condition = json_array_get(json_object_get(json_array_get(json_object_get(json_array_get(json_object_get(json, "thresholds"), 0), "groups"), 0), "conditions"), 1);
   EXPECT_STREQ(json_string_value(json_object_get(condition, "operation")), "notEqual");

   // The target is made without columns or thresholds and with another origin, so the lists
   // checked below can only have come from the JSON.
   auto target = std::make_shared<DCTable>(8100, L"Other", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
   ASSERT_EQ(target->updateFromJSON(json, false), 0u);
   json_decref(json);
   std::vector<DCTableColumn> columns = target->getColumns();
   ASSERT_EQ(columns.size(), 2u);
   EXPECT_EQ(columns[1].getFlags(), source->getColumns()[1].getFlags());
   EXPECT_EQ(columns[0].getFlags(), source->getColumns()[0].getFlags());
   EXPECT_STREQ(columns[0].getSnmpOid().toString().cstr(), L".1.3.6.1.2.1.25.2.3.1.1");
   ASSERT_EQ(ThresholdIds(*target).size(), 1u);
   EXPECT_TRUE(target->getThresholdCopy(ThresholdIds(*target)[0])->equals(*source->getThresholdCopy(ThresholdIds(*source)[0])));

   // The first column spells its flags out as separate members, with the aggregation function as a
   // number instead of a name; the second gives them as one hexadecimal string. The 7 is not an
   // object and is passed over, so two columns remain, and "A" is renamed because it matches "a"
   // without regard to case.
   json_t *partial = json_loads(R"({"columns": [{"name": "a", "dataType": "uint64", "aggregationFunction": 3, "instanceColumn": true},
                                               {"name": "A", "flags": "0x0405"}, 7]})",
                                0, nullptr);
   ASSERT_EQ(target->updateFromJSON(partial, false), 0u);
   json_decref(partial);
   EXPECT_EQ(ColumnNames(*target), (std::vector<std::wstring>{L"a", L"A_2"}));
   EXPECT_EQ(target->getColumns()[0].getFlags(), DCI_DATA_TYPE_UINT64 | (3 << TCF_AGGREGATE_SHIFT) | TCF_INSTANCE_COLUMN);
   EXPECT_EQ(target->getColumns()[1].getFlags(), 0x0405);
   // The document has no "thresholds" member, so the threshold read from the first document is
   // still there.
   EXPECT_EQ(ThresholdIds(*target).size(), 1u);

   // An explicit null empties the threshold list, while the columns, not mentioned here, stay as
   // they were.
   json_t *cleared = json_loads(R"({"thresholds": null})", 0, nullptr);
   ASSERT_EQ(target->updateFromJSON(cleared, false), 0u);
   json_decref(cleared);
   EXPECT_TRUE(ThresholdIds(*target).empty());
   EXPECT_EQ(target->getColumns().size(), 2u);
}

// A client that names another item's threshold gets a new one: the next
// save of that threshold's state would otherwise delete the other item's
// instance rows.
TEST_F(TableExchangeTest, AClientKeepsOnlyTheThresholdIdentifiersTheItemOwns)
{
   auto item = makeTable();
   auto other = makeTable();
   uint32_t foreign = ThresholdIds(*other)[0];
   // One row that meets both conditions of the threshold: usage 99 is above 90, and index 3
   // differs from 1.
   Table value;
   value.addColumn(L"index", DCI_DATA_TYPE_INT32, nullptr, true);
   value.addColumn(L"usage", DCI_DATA_TYPE_FLOAT);
   value.addRow();
   value.set(0, L"3");
   value.set(1, L"99");
   // A separate copy owned by the test. It is made active by direct checks and then serves as the
   // pattern for the thresholds sent in both forms.
   std::unique_ptr<DCTableThreshold> stateful = item->getThresholdCopy(ThresholdIds(*item)[0]);

   struct Case
   {
      const char *form;
      // Sends the item a threshold list with these identifiers in this order, each entry otherwise
      // a copy of the same threshold.
      std::function<void(const std::vector<uint32_t> &)> send;
   };
   const Case cases[] = {
      {"message",
       [&](const std::vector<uint32_t> &ids)
       {
          OVCPMessage msg;
          // The item's own message is the starting point, and its threshold part is then
          // overwritten. fillMessage() returns the field where the next threshold begins, so the
          // blocks follow each other without a gap.
          item->createMessage(&msg);
          msg.setField(VID_NUM_THRESHOLDS, static_cast<int32_t>(ids.size()));
          uint32_t fieldId = VID_LIST_BASE_2;
          for (uint32_t id : ids)
          {
             DCTableThreshold threshold(*stateful, false);
             threshold.setId(id);
             fieldId = threshold.fillMessage(&msg, fieldId);
          }
          item->updateFromMessage(msg);
       }},
      {"JSON",
       [&](const std::vector<uint32_t> &ids)
       {
          json_t *json = json_object();
          json_t *thresholds = json_array();
          for (uint32_t id : ids)
          {
             json_t *threshold = stateful->toJson();
             // The identifier travels as decimal text. The "_new" calls take over the references
             // they are given, so releasing the root object at the end frees the whole tree.
             json_object_set_new(threshold, "id", json_string(std::to_string(id).c_str()));
             json_array_append_new(thresholds, threshold);
          }
          json_object_set_new(json, "thresholds", thresholds);
          EXPECT_EQ(item->updateFromJSON(json, false), 0u);
          json_decref(json);
       }},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.form);
      // Two checks are needed because the activation sample count is 2. In the second round the
      // threshold is already active and stays so.
      stateful->check(value, 0, L"3");
      stateful->check(value, 0, L"3");
      ASSERT_TRUE(stateful->isActive());
      // The active copy is added last, so before.back() is its identifier and the state it should
      // keep can be looked for under that identifier.
      item->addThreshold(std::make_unique<DCTableThreshold>(*stateful, true));
      std::vector<uint32_t> before = ThresholdIds(*item);
      // One identifier the item owns, one that belongs to the other item, and zero. Only the first
      // may survive; the other two entries are accepted as thresholds but numbered anew.
      c.send({before.back(), foreign, 0});
      std::vector<uint32_t> after = ThresholdIds(*item);
      ASSERT_EQ(after.size(), 3u);
      EXPECT_EQ(after[0], before.back());
      EXPECT_TRUE(item->getThresholdCopy(after[0])->isActive());
      EXPECT_NE(after[1], foreign);
      EXPECT_NE(after[2], 0u);
      // The entry was written from an active threshold, yet it arrives inactive: state stays with
      // an identifier the item already owns and is not taken from what the client sends.
      EXPECT_FALSE(item->getThresholdCopy(after[1])->isActive());
      EXPECT_EQ(ThresholdIds(*other), std::vector<uint32_t>{foreign});
   }
}
