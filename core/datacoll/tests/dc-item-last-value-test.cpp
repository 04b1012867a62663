// A single-value item's last value as its own reply, its record in a
// last-values list and its JSON form: a placeholder that is no value, and a
// value with the item's units, multiplier, mapping table and the threshold
// selected for attention; an item of a cluster resource held elsewhere
// reports itself disabled.
#include "dc-test-fixture.h"
#include "json-test-helpers.h"

#include <ovcore-datacoll-threshold.h>

#include <ovjson.h>

namespace
{
// First field of one item's record in a last-values list. The tests read, among others, the type
// at 6, value at 7, time at 8, status at 9, the attention flag at 22 and the selected threshold
// from 23 on.
constexpr uint32_t BASE = VID_LIST_BASE;

class LastValueTest : public DataCollectionTest
{
 protected:
   // Makes a threshold that is active while the last value is greater than the given one.
   void addThreshold(DCItem *item, uint32_t id, const wchar_t *value)
   {
      auto threshold = new Threshold(item);
      threshold->setId(id);
      threshold->setFunction(F_LAST, OP_GT, value);
      item->addThreshold(threshold);
   }

   // Feeds one collected value through normal processing, which also evaluates the thresholds;
   // they must therefore be added before this call.
   static void Push(DCItem *item, int64_t ms, const wchar_t *value)
   {
      bool updateStatus;
      ASSERT_EQ(item->processNewValue(Timestamp::fromMilliseconds(ms), value, &updateStatus, false), DCE_SUCCESS);
   }

   static std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
   {
      wchar_t buffer[256];
      return msg.getFieldAsString(fieldId, buffer, 256);
   }

   static std::string Member(json_t *json, const char *name) { return DumpJson(json_object_get(json, name)); }
};
} // namespace

// The item's own reply sends the placeholder as it is; the list and JSON
// forms see no value in it.
TEST_F(LastValueTest, APlaceholderIsNoValueInTheListAndJsonForms)
{
   auto item = makeItem(L"Metric");
   OVCPMessage reply;
   item->fillLastValueMessage(&reply);
   EXPECT_EQ(reply.getFieldAsInt16(VID_DCI_DATA_TYPE), DCI_DATA_TYPE_INT32);
   EXPECT_EQ(Text(reply, VID_VALUE), L"");
   // The placeholder's own time is 1 ms, and only this reply shows it; the list below gives 0 and
   // the JSON form null.
   EXPECT_EQ(reply.getFieldAsInt64(VID_TIMESTAMP_MS), 1);

   OVCPMessage list;
   item->fillLastValueSummaryMessage(&list, BASE);
   EXPECT_EQ(list.getFieldAsInt16(BASE + 6), DCI_DATA_TYPE_NULL);
   EXPECT_EQ(Text(list, BASE + 7), L"");
   EXPECT_EQ(list.getFieldAsInt64(BASE + 8), 0);
   EXPECT_EQ(list.getFieldAsInt16(BASE + 22), 0);

   JsonPtr json(item->lastValueToJSON(), json_decref);
   EXPECT_EQ(Member(json.get(), "dataType"), "\"null\"");
   EXPECT_EQ(Member(json.get(), "value"), "\"\"");
   EXPECT_EQ(Member(json.get(), "timestamp"), "null");
   EXPECT_EQ(Member(json.get(), "type"), "\"item\"");
   EXPECT_EQ(Member(json.get(), "hasActiveThreshold"), "false");
   EXPECT_EQ(json_object_get(json.get(), "threshold"), nullptr);
}

TEST_F(LastValueTest, AValueComesWithItsDisplayAndTheFirstActiveThreshold)
{
   auto item = makeItem(L"Metric");
   item->setUnitName(L"%");
   JsonPtr display(json_pack("{s:i,s:i}", "multiplier", 3, "mappingTableId", 8), json_decref);
   ASSERT_EQ(item->updateFromJSON(display.get(), false), static_cast<uint32_t>(RCC_SUCCESS));
   // Threshold 71 comes first but needs more than 90, so a value of 42 activates only 72. This
   // tells "first active" from simply "first".
   addThreshold(item.get(), 71, L"90");
   addThreshold(item.get(), 72, L"10");
   Push(item.get(), 4102444800000, L"42");

   OVCPMessage reply;
   item->fillLastValueMessage(&reply);
   EXPECT_EQ(Text(reply, VID_VALUE), L"42");
   // With no transformation and no delta calculation set, the raw value equals the final one. The
   // multiplier 3 is sent along for display and does not turn 42 into 126.
   EXPECT_EQ(Text(reply, VID_RAW_VALUE), L"42");
   EXPECT_EQ(reply.getFieldAsInt64(VID_TIMESTAMP_MS), 4102444800000);
   EXPECT_EQ(reply.getFieldAsInt16(VID_DCI_NO_VALUE), 0);

   OVCPMessage list;
   item->fillLastValueSummaryMessage(&list, BASE);
   EXPECT_EQ(list.getFieldAsUInt32(BASE), node->getId());
   EXPECT_EQ(list.getFieldAsInt16(BASE + 6), DCI_DATA_TYPE_INT32);
   EXPECT_EQ(Text(list, BASE + 7), L"42");
   EXPECT_EQ(list.getFieldAsInt64(BASE + 8), 4102444800000);
   EXPECT_EQ(list.getFieldAsInt16(BASE + 10), DCO_TYPE_ITEM);
   EXPECT_EQ(Text(list, BASE + 13), L"%");
   EXPECT_EQ(list.getFieldAsInt32(BASE + 14), 3);
   EXPECT_EQ(list.getFieldAsInt32(BASE + 20), 8);
   EXPECT_EQ(list.getFieldAsInt16(BASE + 22), 1);
   EXPECT_EQ(list.getFieldAsUInt32(BASE + 23), 72u);
   // The threshold's block starts at BASE + 23 with its identifier; its value lies 8 fields
   // further and its active flag 9.
   EXPECT_EQ(Text(list, BASE + 23 + 8), L"10");
   EXPECT_EQ(list.getFieldAsInt16(BASE + 23 + 9), 1);

   JsonPtr json(item->lastValueToJSON(), json_decref);
   EXPECT_EQ(Member(json.get(), "dataType"), "\"int32\"");
   EXPECT_EQ(Member(json.get(), "value"), "\"42\"");
   // The same moment as 4102444800000 ms, written in UTC.
   EXPECT_EQ(Member(json.get(), "timestamp"), "\"2100-01-01T00:00:00.000Z\"");
   EXPECT_EQ(Member(json.get(), "unitName"), "\"%\"");
   EXPECT_EQ(Member(json.get(), "multiplier"), "3");
   EXPECT_EQ(Member(json.get(), "mappingTableId"), "8");
   EXPECT_EQ(Member(json.get(), "lastCollectionError"), "\"SUCCESS\"");
   EXPECT_EQ(Member(json.get(), "hasActiveThreshold"), "true");
   EXPECT_EQ(Member(json_object_get(json.get(), "threshold"), "id"), "72");
}

// With ALL_THRESHOLDS the first of the highest severity wins; active
// thresholds of severity 0 draw no attention.
TEST_F(LastValueTest, AllThresholdsSelectTheFirstOfTheHighestSeverity)
{
   auto item = makeItem(L"Metric");
   item->setFlags(DCObject::ALL_THRESHOLDS);
   // 42 is greater than 10, so all three thresholds are active and only severity can decide
   // between them.
   for (uint32_t id : {81, 82, 83})
      addThreshold(item.get(), id, L"10");
   Push(item.get(), 4102444800000, L"42");

   OVCPMessage before;
   item->fillLastValueSummaryMessage(&before, BASE);
   // Nothing has marked an event yet, so the severities are 0 and no threshold is reported
   // although three are active.
   EXPECT_EQ(before.getFieldAsInt16(BASE + 22), 0);

   // 81 is first in the list but has only severity 2. 82 and 83 share severity 3, so the order in
   // the list decides for 82.
   item->markThresholdLastEvent(81, 2, L"minor");
   item->markThresholdLastEvent(82, 3, L"major");
   item->markThresholdLastEvent(83, 3, L"major too");
   OVCPMessage after;
   item->fillLastValueSummaryMessage(&after, BASE);
   EXPECT_EQ(after.getFieldAsInt16(BASE + 22), 1);
   EXPECT_EQ(after.getFieldAsUInt32(BASE + 23), 82u);
   JsonPtr json(item->lastValueToJSON(), json_decref);
   EXPECT_EQ(Member(json_object_get(json.get(), "threshold"), "id"), "82");
}

// A node outside any cluster holds none of its resources.
TEST_F(LastValueTest, AnItemOfAResourceElsewhereReportsItselfDisabled)
{
   auto item = makeItem(L"Metric");
   Push(item.get(), 4102444800000, L"5");
   // The item refers to a resource that its node does not hold; this alone changes the status
   // reported below.
   item->setResourceId(7);
   OVCPMessage reply;
   item->fillLastValueMessage(&reply);
   EXPECT_EQ(reply.getFieldAsInt16(VID_DCI_STATUS), ITEM_STATUS_DISABLED);
   OVCPMessage list;
   item->fillLastValueSummaryMessage(&list, BASE);
   EXPECT_EQ(list.getFieldAsInt16(BASE + 9), ITEM_STATUS_DISABLED);
   JsonPtr json(item->lastValueToJSON(), json_decref);
   EXPECT_EQ(Member(json.get(), "status"), "\"disabled\"");
   // Only the reports say disabled; the item's stored status is not changed by making them.
   EXPECT_EQ(item->getStatus(), ITEM_STATUS_ACTIVE);
}
