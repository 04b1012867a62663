// A target's item queries for a client (user 7) that may read only some of
// its items: one item's last value and severity, the threshold summary,
// tooltip values, the data collection summary in both forms, the
// performance tab list with its chart settings and the search. The target
// holds a plain item with an active threshold, one only user 9 may read, a
// prototype, a table, an item with blank chart settings and an instance of
// the prototype whose chart settings are no XML.
#include "dc-test-fixture.h"
#include "json-test-helpers.h"

#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-dc-services-search.h>

#include <ovjson.h>

#include <string>
#include <vector>

namespace
{
constexpr uint32_t CLIENT = 7;
constexpr uint32_t VISIBLE = 901, HIDDEN = 902, PROTOTYPE = 903, TABLE = 904, BLANK = 905, INSTANCE = 906;
constexpr uint32_t TEMPLATE_ITEM = 5555;

// Items are added in ascending order of identifier, 901 to 906, and the queries are expected to
// return them in that order. The tests compare whole vectors, so a new item in SetUp changes the
// expected lists and counts in most of them.
class ItemQueriesTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      // The base fixture has to run first: add() gives every item to the node it provides.
      DataCollectionTest::SetUp();
      // Flag value 8 is the tooltip flag. VISIBLE, HIDDEN and PROTOTYPE carry it, so each tooltip
      // query must drop the last two for a reason other than the flag.
      DCItem *visible = add(VISIBLE, L"Visible", L"CPU usage",
                            R"({"flags":8,"perfTabSettings":"<config><enabled>true</enabled><title>CPU</title></config>"})");
      addThreshold(visible);
      DCItem *hidden = add(HIDDEN, L"Hidden", L"CPU secret", R"({"flags":8,"perfTabSettings":"<config/>"})");
      addThreshold(hidden);
      // The list names user 9 alone, which shuts out client 7. User 0 still sees the item, as the
      // system calls in the tests show.
      IntegerArray<uint32_t> onlyNine;
      onlyNine.add(9);
      hidden->setAccessList(onlyNine);
      // The discovery method makes this item a prototype. Its template item 5555 is the far end of
      // the chain that the performance tab follows from the instance.
      DCItem *prototype = add(PROTOTYPE, L"Disk.Free({instance})", L"Disk free", R"({"flags":8,"perfTabSettings":"<config/>"})");
      prototype->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
      prototype->setTemplateId(77, TEMPLATE_ITEM);
      auto table = new DCTable(TABLE, L"Disks", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node,
                               L"Disk table");
      // No other item has this flag, so a summary limited to the object overview must return the
      // table alone.
      table->setFlags(DCObject::SHOW_IN_OBJECT_OVERVIEW);
      ASSERT_TRUE(node->addDCObject(table, false, false));
      // Three spaces are a non-empty string, so this item shows that settings made of blanks count
      // as no settings.
      add(BLANK, L"Blank", L"Blank settings", R"({"perfTabSettings":"   "})");
      DCItem *instance = add(INSTANCE, L"Disk.Free(/var)", L"Disk free /var", R"({"perfTabSettings":"not <xml"})");
      // The instance's template is the node itself and its template item is the prototype, giving
      // the chain 906, 903, 5555.
      instance->setTemplateId(node->getId(), PROTOTYPE);
      instance->setInstanceDiscoveryData(L"/var");
      instance->setInstanceName(L"var");
      // Values come after the thresholds so that processing them activates both: 42 and 43 are
      // above 10. No other item gets a value.
      push(visible, L"42");
      push(hidden, L"43");
   }

   // The node keeps the item, and the returned pointer is only for further setup. The checks are
   // EXPECT because ASSERT cannot be used in a function that returns a value.
   DCItem *add(uint32_t id, const wchar_t *name, const wchar_t *description, const char *json)
   {
      auto item = new DCItem(id, name, DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr,
                             node, description);
      JsonPtr settings = ParseJson(json);
      EXPECT_EQ(item->updateFromJSON(settings.get(), false), static_cast<uint32_t>(RCC_SUCCESS));
      EXPECT_TRUE(node->addDCObject(item, false, false));
      return item;
   }

   // Identified by ten times the item's identifier.
   static void addThreshold(DCItem *item)
   {
      // Built for the item and then handed to it. With VISIBLE the identifier is 9010, which the
      // severity test uses to address this threshold.
      auto threshold = new Threshold(item);
      threshold->setId(item->getId() * 10);
      threshold->setFunction(F_LAST, OP_GT, L"10");
      item->addThreshold(threshold);
   }

   // A fixed timestamp keeps the input the same in every run. A failed ASSERT leaves only this
   // helper, but since SetUp calls it, GoogleTest then skips the test body.
   static void push(DCItem *item, const wchar_t *value)
   {
      bool updateStatus;
      ASSERT_EQ(item->processNewValue(Timestamp::fromMilliseconds(4102444800000), value, &updateStatus, false), DCE_SUCCESS);
   }

   // The item identifiers of count records from base on.
   static std::vector<uint32_t> RecordIds(const OVCPMessage &msg, uint32_t base, uint32_t count, uint32_t offset = 1)
   {
      // Records lie LAST_VALUE_RECORD_SIZE fields apart. The identifier is the second field of a
      // last value record, hence the default offset 1, but the first field of a performance tab
      // record, where callers pass 0.
      std::vector<uint32_t> ids;
      for (uint32_t i = 0; i < count; i++)
         ids.push_back(msg.getFieldAsUInt32(base + DCObject::LAST_VALUE_RECORD_SIZE * i + offset));
      return ids;
   }

   // An entry without an integer "id" yields 0 rather than being skipped, so a malformed entry
   // shows up as a mismatch in the comparison.
   static std::vector<uint32_t> JsonIds(json_t *array)
   {
      std::vector<uint32_t> ids;
      size_t i;
      json_t *entry;
      json_array_foreach(array, i, entry)
      {
         ids.push_back(static_cast<uint32_t>(json_integer_value(json_object_get(entry, "id"))));
      }
      return ids;
   }
};
} // namespace

// The three lookups of one item check no access: their callers do.
TEST_F(ItemQueriesTest, OneItemsLastValueAndSeverity)
{
   OVCPMessage msg;
   EXPECT_EQ(node->getDciLastValue(HIDDEN, &msg), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(msg.getFieldAsInt16(VID_DCOBJECT_TYPE), DCO_TYPE_ITEM);
   wchar_t value[16];
   EXPECT_STREQ(msg.getFieldAsString(VID_VALUE, value, 16), L"43");
   EXPECT_EQ(node->getDciLastValue(999, &msg), static_cast<uint32_t>(RCC_INVALID_DCI_ID));

   // A fresh message is needed here: the one above already holds VID_VALUE, so it could not show
   // that a refused call writes no fields.
   OVCPMessage untouched;
   EXPECT_EQ(node->getTableLastValue(VISIBLE, &untouched), static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_FALSE(untouched.isFieldExist(VID_VALUE));
   EXPECT_FALSE(untouched.isFieldExist(VID_DCI_STATUS));
   EXPECT_EQ(node->getTableLastValue(999, &untouched), static_cast<uint32_t>(RCC_INVALID_DCI_ID));
   // The table has never received a value, yet the call succeeds and reports its status.
   OVCPMessage table;
   EXPECT_EQ(node->getTableLastValue(TABLE, &table), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(table.isFieldExist(VID_DCI_STATUS));

   // The lookup is made as user 0. The cast is valid because add() created this object as a
   // DCItem.
   std::shared_ptr<DCItem> visible = std::static_pointer_cast<DCItem>(node->getDCObjectById(VISIBLE, 0));
   // The severity given here for threshold 9010 is the one the item query returns. An unknown item
   // gives 0 instead of an error.
   visible->markThresholdLastEvent(VISIBLE * 10, 3, L"major");
   EXPECT_EQ(node->getDciThresholdSeverity(VISIBLE), 3);
   EXPECT_EQ(node->getDciThresholdSeverity(999), 0);
}

TEST_F(ItemQueriesTest, TheThresholdSummaryAndTooltipsShowWhatTheClientMayRead)
{
   OVCPMessage summary;
   // The return value is the next free field: 1000, plus two header fields for the node and the
   // count, plus 50 for one record, makes 1052. User 0 gets two records and so 1102.
   EXPECT_EQ(node->getThresholdSummary(&summary, 1000, CLIENT), 1052u);
   EXPECT_EQ(summary.getFieldAsUInt32(1000), node->getId());
   EXPECT_EQ(summary.getFieldAsUInt32(1001), 1u);
   EXPECT_EQ(RecordIds(summary, 1002, 1), std::vector<uint32_t>{VISIBLE});
   OVCPMessage system;
   EXPECT_EQ(node->getThresholdSummary(&system, 1000, 0), 1102u);
   EXPECT_EQ(RecordIds(system, 1002, 2), (std::vector<uint32_t>{VISIBLE, HIDDEN}));

   // A node without items still writes its header with a count of 0, so the next free field is
   // 1002.
   auto quiet = Insert(std::make_shared<Node>(L"quiet", Address(L"10.7.0.2"), 0));
   OVCPMessage none;
   EXPECT_EQ(quiet->getThresholdSummary(&none, 1000, CLIENT), 1002u);
   EXPECT_EQ(none.getFieldAsUInt32(1000), quiet->getId());
   EXPECT_EQ(none.getFieldAsUInt32(1001), 0u);

   // The prototype carries the tooltip flag too, but yields no value.
   OVCPMessage tooltips;
   // The field identifier is passed in and out. There is no header here, so one record moves it
   // from 5000 to 5050.
   uint32_t fieldId = 5000;
   node->getTooltipLastValues(&tooltips, CLIENT, &fieldId);
   EXPECT_EQ(fieldId, 5050u);
   EXPECT_EQ(RecordIds(tooltips, 5000, 1), std::vector<uint32_t>{VISIBLE});
}

TEST_F(ItemQueriesTest, TheSummaryListsItemsOfBothKindsByFlagsAndValue)
{
   // HIDDEN is in no list because client 7 may not read it. Asking for items without a value adds
   // only the prototype; the table, the blank item and the instance are listed either way,
   // although none of them has received a value. With both filter flags false, nothing is filtered
   // by flag.
   struct Case
   {
      bool tooltipOnly, overviewOnly, includeNoValue;
      std::vector<uint32_t> ids;
   } cases[] = {{false, false, false, {VISIBLE, TABLE, BLANK, INSTANCE}},
                {false, false, true, {VISIBLE, PROTOTYPE, TABLE, BLANK, INSTANCE}},
                {true, false, false, {VISIBLE}},
                {true, false, true, {VISIBLE, PROTOTYPE}},
                {false, true, false, {TABLE}}};
   for (const Case &c : cases)
   {
      // GoogleTest prints a bool as a word, so the trace of a failing case reads like
      // "truefalsetrue", in the order of the three flags.
      SCOPED_TRACE(testing::Message() << c.tooltipOnly << c.overviewOnly << c.includeNoValue);
      OVCPMessage msg;
      EXPECT_EQ(node->getDataCollectionSummary(&msg, c.tooltipOnly, c.overviewOnly, c.includeNoValue, CLIENT),
                static_cast<uint32_t>(RCC_SUCCESS));
      EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_ITEMS), c.ids.size());
      EXPECT_EQ(RecordIds(msg, VID_LIST_BASE, static_cast<uint32_t>(c.ids.size())), c.ids);

      // The JSON form appends to an array the caller owns, and the null last argument means no
      // extra filter. Both forms must agree on the items and their order.
      JsonPtr values(json_array(), json_decref);
      EXPECT_EQ(node->getDataCollectionSummary(values.get(), c.tooltipOnly, c.overviewOnly, c.includeNoValue, CLIENT, nullptr),
                static_cast<uint32_t>(RCC_SUCCESS));
      EXPECT_EQ(JsonIds(values.get()), c.ids);
   }
   // With all flags false the filter function alone narrows the four readable items down to the
   // table.
   JsonPtr filtered(json_array(), json_decref);
   node->getDataCollectionSummary(filtered.get(), false, false, false, CLIENT,
                                  [](DCObject *item) { return item->getType() == DCO_TYPE_TABLE; });
   EXPECT_EQ(JsonIds(filtered.get()), std::vector<uint32_t>{TABLE});
   EXPECT_EQ(DumpJson(json_object_get(json_array_get(filtered.get(), 0), "type")), "\"table\"");
}

// Blank settings, prototypes and items the client may not read are left
// out; the instance's root template item is the prototype's template item.
TEST_F(ItemQueriesTest, ThePerformanceTabListsChartedItemsWithTheirSettings)
{
   // HIDDEN has settings but no access for this client, PROTOTYPE has settings but is a prototype,
   // TABLE was given none and BLANK has only spaces. That leaves two of six.
   OVCPMessage msg;
   node->getPerfTabDCIList(&msg, CLIENT);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_ITEMS), 2u);
   EXPECT_EQ(RecordIds(msg, VID_LIST_BASE, 2, 0), (std::vector<uint32_t>{VISIBLE, INSTANCE}));
   // Start of the second record, which belongs to INSTANCE. The offsets below count from here.
   uint32_t instance = VID_LIST_BASE + DCObject::LAST_VALUE_RECORD_SIZE;
   wchar_t text[64];
   EXPECT_STREQ(msg.getFieldAsString(instance + 1, text, 64), L"Disk free /var");
   EXPECT_STREQ(msg.getFieldAsString(instance + 3, text, 64), L"not <xml");
   // Field 5 is the direct template item, 903, while field 8 is the root at the end of the chain,
   // 5555. VISIBLE comes from no template, so its root is 0.
   EXPECT_EQ(msg.getFieldAsUInt32(instance + 5), PROTOTYPE);
   EXPECT_STREQ(msg.getFieldAsString(instance + 6, text, 64), L"/var");
   EXPECT_STREQ(msg.getFieldAsString(instance + 7, text, 64), L"var");
   EXPECT_EQ(msg.getFieldAsUInt32(instance + 8), TEMPLATE_ITEM);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_LIST_BASE + 8), 0u);

   JsonPtr list(json_array(), json_decref);
   node->getPerfTabDCIList(list.get(), CLIENT);
   ASSERT_EQ(JsonIds(list.get()), (std::vector<uint32_t>{VISIBLE, INSTANCE}));
   // The settings of VISIBLE hold only "enabled" and "title". The other values checked here are
   // defaults, and the object always carries its full set of 24 members, with null for a missing
   // group name.
   json_t *chart = json_object_get(json_array_get(list.get(), 0), "chartConfig");
   EXPECT_EQ(DumpJson(json_object_get(chart, "enabled")), "true");
   EXPECT_EQ(DumpJson(json_object_get(chart, "title")), "\"CPU\"");
   EXPECT_EQ(DumpJson(json_object_get(chart, "groupName")), "null");
   EXPECT_EQ(DumpJson(json_object_get(chart, "order")), "100");
   EXPECT_EQ(DumpJson(json_object_get(chart, "color")), "\"0x00C000\"");
   EXPECT_EQ(DumpJson(json_object_get(chart, "maxYScaleValue")), "100.0");
   EXPECT_EQ(json_object_size(chart), 24u);
   // Settings that cannot be parsed do not remove the item from the list. The message form passes
   // the text on as it is, while the JSON form gives an empty chart object.
   json_t *entry = json_array_get(list.get(), 1);
   EXPECT_EQ(DumpJson(json_object_get(entry, "chartConfig")), "{}");
   EXPECT_EQ(DumpJson(json_object_get(entry, "dataType")), "\"int32\"");
   EXPECT_EQ(DumpJson(json_object_get(entry, "rootTemplateDciId")), std::to_string(TEMPLATE_ITEM));
}

TEST_F(ItemQueriesTest, ASearchFindsTheItemsTheClientMayRead)
{
   SharedObjectArray<DCObject> found;
   // The match ignores case and comes from the descriptions "CPU usage" and "CPU secret", since
   // neither name contains the word. HIDDEN is then dropped for lack of access.
   node->findDcis(SearchQuery(L"cpu"), CLIENT, &found);
   ASSERT_EQ(found.size(), 1);
   EXPECT_EQ(found.get(0)->getId(), VISIBLE);

   SharedObjectArray<DCObject> everything;
   node->findDcis(SearchQuery(L""), CLIENT, &everything);
   // Five of the six items, all but HIDDEN: unlike the summary, a search also returns the
   // prototype.
   EXPECT_EQ(everything.size(), 5);
   SharedObjectArray<DCObject> both;
   // Case and the doubled space do not matter, but both words must match: the prototype and its
   // instance are found, while "Disk table" is not.
   node->findDcis(SearchQuery(L"disk  FREE"), 0, &both);
   EXPECT_EQ(both.size(), 2);
}
