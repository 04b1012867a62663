// A single-value item's own fields and thresholds with clients: the item
// message carried to another item, the merge of the threshold list a
// client sends back (kept, changed, new and removed thresholds by their
// identifiers), the JSON form, its partial update with the same merge by
// "id", and the export record's optional members.
#include "dc-test-fixture.h"
#include "item-thresholds.h"
#include "json-test-helpers.h"

#include <ovcore-datacoll-threshold.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <vector>

namespace
{
// Field identifier of the first threshold in an item message. The offsets used here within one
// threshold's block are 0 for the identifier, 3 for the function, 4 for the operation and 8 for
// the value.
constexpr uint32_t THRESHOLD_BASE = VID_LIST_BASE_2;
// Distance between the blocks of two neighbouring thresholds: the second one's identifier sits at
// THRESHOLD_BASE + 20 and its value at THRESHOLD_BASE + 28.
constexpr uint32_t THRESHOLD_STRIDE = 20;

// The element a client sends for one threshold: its identifier (0 for a
// new one) and the value it is to have.
struct ClientThreshold
{
   uint32_t id;
   const wchar_t *value;
};

class DCItemExchangeTest : public DataCollectionTest
{
 protected:
   // The item's thresholds get fixed identifiers and a last event, which
   // tells a kept threshold from a new one.
   std::shared_ptr<CountingItem> itemWithThresholds(std::vector<uint32_t> ids)
   {
      // The test of refused documents expects this exact name to survive, so a rename here has to
      // be made there as well.
      std::shared_ptr<CountingItem> item = makeItem(L"CPU.Usage");
      for (uint32_t id : ids)
      {
         auto threshold = new Threshold(item.get());
         threshold->setId(id);
         // This is the state before a change: later tests send OP_LE or values other than 80, and
         // look for the severity 3 set below, so that both a change and a kept state can be seen.
         threshold->setFunction(F_LAST, OP_GT, L"80");
         threshold->markLastEvent(3, L"high");
         item->addThreshold(threshold);
      }
      return item;
   }

   // Returns one member of the JSON form as text. json_object_get only lends a reference into the
   // tree, so the text is made before json releases it. A member that is not there gives "absent".
   static std::string member(DCItem &item, const char *name)
   {
      JsonPtr json(item.toJson(), json_decref);
      return DumpJson(json_object_get(json.get(), name));
   }

   static uint32_t update(DCItem &item, const char *text)
   {
      JsonPtr json = ParseJson(text);
      return item.updateFromJSON(json.get(), false);
   }
};
} // namespace

TEST_F(DCItemExchangeTest, TheMessageCarriesTheItemsOwnFieldsToAnotherItem)
{
   std::shared_ptr<CountingItem> source = itemWithThresholds({7});
   JsonPtr changes = ParseJson(R"({"dataType":"float","transformedDataType":"int64","deltaCalculation":"averagePerMinute",
      "sampleCount":3,"sampleSaveInterval":5,"multiplier":2,"unitName":"%","mappingTableId":4,"snmpRawValueType":"macAddr",
      "allThresholdsRearmEvent":4100,"aiHint":"busy when backups run","aggregationDisabled":true,"hourlyRetention":30,
      "dailyRetention":400})");
   // Without this stop a failed update would leave both items on their starting values, and most
   // of the comparisons below would pass without proving anything.
   ASSERT_EQ(source->updateFromJSON(changes.get(), false), static_cast<uint32_t>(RCC_SUCCESS));
   OVCPMessage msg;
   source->createMessage(&msg);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_THRESHOLDS), 1u);
   EXPECT_EQ(msg.getFieldAsUInt32(THRESHOLD_BASE), 7u);

   std::shared_ptr<CountingItem> target = makeItem(L"Other");
   uint32_t numNew;
   uint32_t *indexes;
   uint32_t *ids;
   // The call fills three outputs: the number of thresholds it created, their positions and their
   // identifiers. The caller owns the two arrays and releases them with MemFree.
   target->updateFromMessage(msg, &numNew, &indexes, &ids);
   MemFree(indexes);
   MemFree(ids);
   const char *members[] = {"dataType",
                            "transformedDataType",
                            "deltaCalculation",
                            "sampleCount",
                            "sampleSaveInterval",
                            "multiplier",
                            "unitName",
                            "mappingTableId",
                            "snmpRawValueType",
                            "allThresholdsRearmEvent",
                            "aiHint",
                            "aggregationDisabled",
                            "hourlyRetention",
                            "dailyRetention",
                            "name"};
   // The "name" entry shows that the message overwrites: target was made as "Other" and can match
   // the source's "CPU.Usage" only if the field was carried over.
   for (const char *name : members)
      EXPECT_EQ(member(*target, name), member(*source, name)) << name;
   // Another item's threshold cannot be named: the element is dropped.
   EXPECT_EQ(numNew, 0u);
   EXPECT_TRUE(ThresholdIds(*target).empty());
}

TEST_F(DCItemExchangeTest, AClientsThresholdListIsMergedByIdentifier)
{
   // One merge: the identifiers the item starts with, the elements sent and the expected outcome.
   // In the first case 7 and 9 are current and 9 and 0 are sent, so 9 stays, 7 goes because
   // nothing names it, and the second place gets a fresh identifier.
   struct Case
   {
      const char *name;
      std::vector<uint32_t> current;
      std::vector<ClientThreshold> sent;
      // The final order follows the elements sent, not the old list: sending 9, 7 to an item that
      // holds 7, 9 gives 9, 7.
      std::vector<uint32_t> keptIds; // 0 marks a new threshold's place
      // Positions of the thresholds the call must report as new; empty when the elements sent were
      // only kept or dropped.
      std::vector<uint32_t> newIndexes;
      // Whether the export record has a "thresholds" member after the merge. It is left out when
      // the client sent no thresholds at all.
      bool hasList;
   } cases[] = {
       {"kept first, new second, one removed", {7, 9}, {{9, L"50"}, {0, L"60"}}, {9, 0}, {1}, true},
       {"reordered and changed", {7, 9}, {{9, L"10"}, {7, L"20"}}, {9, 7}, {}, true},
       {"an identifier the item does not own", {7}, {{55, L"1"}, {7, L"2"}}, {7}, {}, true},
       {"only new ones", {}, {{0, L"1"}, {0, L"2"}}, {0, 0}, {0, 1}, true},
       {"none sent", {7, 9}, {}, {}, {}, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::shared_ptr<CountingItem> item = itemWithThresholds(c.current);
      OVCPMessage msg;
      // The count is written even when it is 0, which is how the "none sent" case says that both
      // current thresholds are to go.
      msg.setField(VID_NUM_THRESHOLDS, static_cast<uint32_t>(c.sent.size()));
      for (size_t j = 0; j < c.sent.size(); j++)
      {
         uint32_t base = THRESHOLD_BASE + THRESHOLD_STRIDE * static_cast<uint32_t>(j);
         msg.setField(base, c.sent[j].id);
         msg.setField(base + 3, static_cast<int16_t>(F_LAST));
         // OP_LE differs from the OP_GT the items start with, so the check of getOperation below
         // proves that kept thresholds took the definition sent.
         msg.setField(base + 4, static_cast<int16_t>(OP_LE));
         msg.setField(base + 8, c.sent[j].value);
      }
      uint32_t numNew;
      uint32_t *indexes;
      uint32_t *newIds;
      item->updateFromMessage(msg, &numNew, &indexes, &newIds);

      std::vector<uint32_t> ids = ThresholdIds(*item);
      // These two stops guard the indexing below, which reads keptIds up to ids.size() and
      // newIndexes up to numNew.
      ASSERT_EQ(ids.size(), c.keptIds.size());
      ASSERT_EQ(numNew, c.newIndexes.size());
      for (uint32_t k = 0; k < numNew; k++)
      {
         EXPECT_EQ(indexes[k], c.newIndexes[k]);
         // A reported pair must agree with the list itself: in the first case numNew is 1,
         // indexes[0] is 1, and newIds[0] must be the identifier found in the second place.
         EXPECT_EQ(ids[c.newIndexes[k]], newIds[k]);
         // In the message 0 asks for a new threshold, so it cannot serve as the identifier of a
         // real one.
         EXPECT_NE(newIds[k], 0u);
      }
      for (size_t k = 0; k < ids.size(); k++)
      {
         std::unique_ptr<Threshold> threshold = item->getThresholdCopy(ids[k]);
         ASSERT_NE(threshold, nullptr);
         EXPECT_EQ(threshold->getOperation(), OP_LE);
         // Kept thresholds keep their state; new ones have none.
         EXPECT_EQ(threshold->getCurrentSeverity(), (c.keptIds[k] != 0) ? 3 : 0);
         // The item picks a new threshold's identifier itself, so only the kept places can be
         // compared with a fixed number.
         if (c.keptIds[k] != 0)
         {
            EXPECT_EQ(ids[k], c.keptIds[k]);
         }
      }
      JsonPtr exported(item->createExportRecord(), json_decref);
      EXPECT_EQ(DumpJson(json_object_get(exported.get(), "thresholds")) != "absent", c.hasList);
      MemFree(indexes);
      MemFree(newIds);
   }
}

TEST_F(DCItemExchangeTest, AJsonThresholdListKeepsTheThresholdsItNames)
{
   // An array sets the list in its own order: with 7 and 9 current, the second document gives 9, a
   // new threshold, then 7. An empty array and null both clear the list, while a string is passed
   // over and leaves 7 and 9 in place, still with RCC_SUCCESS.
   struct Case
   {
      const char *json;
      std::vector<uint32_t> keptIds; // 0 marks a new threshold's place
   } cases[] = {
       {R"({"thresholds":[{"id":9,"value":"50"}]})", {9}},
       {R"({"thresholds":[{"id":9},{"value":"70"},{"id":7}]})", {9, 0, 7}},
       // Another item's threshold identifier gives a new threshold.
       {R"({"thresholds":[{"id":12345,"value":"1"}]})", {0}},
       {R"({"thresholds":[]})", {}},
       {R"({"thresholds":null})", {}},
       {R"({"thresholds":"all"})", {7, 9}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.json);
      std::shared_ptr<CountingItem> item = itemWithThresholds({7, 9});
      EXPECT_EQ(update(*item, c.json), static_cast<uint32_t>(RCC_SUCCESS));
      std::vector<uint32_t> ids = ThresholdIds(*item);
      ASSERT_EQ(ids.size(), c.keptIds.size());
      for (size_t k = 0; k < ids.size(); k++)
      {
         std::unique_ptr<Threshold> threshold = item->getThresholdCopy(ids[k]);
         EXPECT_EQ(threshold->getCurrentSeverity(), (c.keptIds[k] != 0) ? 3 : 0);
         if (c.keptIds[k] != 0)
         {
            EXPECT_EQ(ids[k], c.keptIds[k]);
         }
         else
         {
            // A fresh identifier must neither repeat one the item held nor adopt 12345, which the
            // document names but this item does not own.
            EXPECT_TRUE((ids[k] != 7) && (ids[k] != 9) && (ids[k] != 12345));
         }
      }
   }
   // The cases above look at identity and state only. This one checks that a kept threshold also
   // takes the value sent, 50 in place of 80.
   std::shared_ptr<CountingItem> item = itemWithThresholds({9});
   update(*item, R"({"thresholds":[{"id":9,"value":"50"}]})");
   EXPECT_EQ(item->getThresholdCopy(9)->getValue().getInt64(), 50);
}

// The sample count sizes the item's value cache: a document with one out
// of range changes nothing, whether it names a kept or a new threshold.
TEST_F(DCItemExchangeTest, AJsonSampleCountOutOfRangeRefusesTheWholeDocument)
{
   // The second document puts a valid element ahead of the bad one, so applying elements one by
   // one as they are read would fail it. The third gives the count as text through "param1" and
   // meets the same limit.
   struct Case
   {
      const char *json;
      uint32_t rcc;
   } cases[] = {
       {R"({"name":"other","thresholds":[{"id":9,"sampleCount":-1}]})", RCC_INVALID_ARGUMENT},
       {R"({"name":"other","thresholds":[{"value":"1"},{"sampleCount":2000000}]})", RCC_INVALID_ARGUMENT},
       {R"({"name":"other","thresholds":[{"param1":"10001"}]})", RCC_INVALID_ARGUMENT},
       {R"({"name":"other","thresholds":[{"id":9,"sampleCount":10000}]})", RCC_SUCCESS},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.json);
      std::shared_ptr<CountingItem> item = itemWithThresholds({9});
      EXPECT_EQ(update(*item, c.json), c.rcc);
      bool refused = (c.rcc != RCC_SUCCESS);
      // The new name is valid on its own, so finding the old one after a refusal shows that no
      // half-applied document is left behind.
      EXPECT_STREQ(item->getName().cstr(), refused ? L"CPU.Usage" : L"other");
      EXPECT_EQ(ThresholdIds(*item), std::vector<uint32_t>{9});
      // A threshold starts with a count of 1. The accepted document sends 10000, which must equal
      // MAX_THRESHOLD_SAMPLE_COUNT, so the limit itself is still allowed.
      EXPECT_EQ(item->getThresholdCopy(9)->getSampleCount(), refused ? 1u : MAX_THRESHOLD_SAMPLE_COUNT);
   }
}

// A threshold made or changed alone from JSON keeps its count in range
// too: one outside is refused with the text naming the range and changes
// nothing; the ends of the range are taken.
TEST_F(DCItemExchangeTest, AThresholdAddedOrChangedFromJsonRefusesASampleCountOutOfRange)
{
   // The counts lie on both sides of each end of the range: -1 and 10001 are refused, 0 and 10000
   // are taken. A null refusal means success, and EXPECT_STREQ treats two null pointers as equal.
   struct Case
   {
      const char *count;
      const char *refusal;
   } cases[] = {{"-1", THRESHOLD_SAMPLE_COUNT_REFUSAL},
                {"0", nullptr},
                {"10000", nullptr},
                {"10001", THRESHOLD_SAMPLE_COUNT_REFUSAL}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.count);
      JsonPtr definition = ParseJson((std::string(R"({"value":"5","sampleCount":)") + c.count + "}").c_str());
      std::shared_ptr<CountingItem> item = itemWithThresholds({9});
      uint32_t added = 0;
      // The add runs before the change, with the same definition. On success the item then holds
      // threshold 9 and the added one, on refusal still only 9.
      EXPECT_STREQ(item->addThresholdFromJson(definition.get(), &added), c.refusal);
      EXPECT_EQ(ThresholdIds(*item).size(), (c.refusal == nullptr) ? 2u : 1u);
      EXPECT_STREQ(item->updateThresholdFromJson(9, definition.get()), c.refusal);
      uint32_t expected = (c.refusal == nullptr) ? static_cast<uint32_t>(atoi(c.count)) : 1u;
      EXPECT_EQ(item->getThresholdCopy(9)->getSampleCount(), expected);
      EXPECT_EQ(item->getThresholdCopy(9)->getValue().getInt64(), (c.refusal == nullptr) ? 5 : 80) << "a refused change changes nothing";
      if (c.refusal == nullptr)
      {
         EXPECT_EQ(item->getThresholdCopy(added)->getSampleCount(), expected);
      }
   }
   // This item has no thresholds, so identifier 9 names nothing and the answer is a text, not the
   // null of a successful change.
   JsonPtr change = ParseJson(R"({"value":"5"})");
   EXPECT_STREQ(makeItem(L"none")->updateThresholdFromJson(9, change.get()), THRESHOLD_NOT_FOUND);
}

TEST_F(DCItemExchangeTest, WhatIsNotSetIsLeftOutOfTheExportRecordAndNullInTheJsonForm)
{
   std::shared_ptr<CountingItem> item = makeItem(L"Agent.Uptime");
   // A script of nothing but white space counts as no script, so "transformation" must be missing
   // from the record below.
   item->setTransformationScript(L"  \n ");
   JsonPtr bare(item->createExportRecord(), json_decref);
   for (const char *name : {"transformation", "schedules", "thresholds", "perfTabSettings", "instance", "instanceDiscoveryData",
                            "instanceFilter", "sourceNode", "mappingTable"})
      EXPECT_EQ(DumpJson(json_object_get(bare.get(), name)), "absent") << name;
   EXPECT_EQ(DumpJson(json_object_get(bare.get(), "unitName")), "null");
   // The JSON form writes an empty list where the export record leaves the member out.
   EXPECT_EQ(member(*item, "thresholds"), "[]");
   EXPECT_EQ(member(*item, "prevValueTimeStamp"), "null");
   EXPECT_EQ(member(*item, "aiHint"), "null");

   // A list emptied through deleteThresholdById is exported as [], unlike that of an item that
   // never had a threshold.
   std::shared_ptr<CountingItem> empty = itemWithThresholds({7});
   empty->deleteThresholdById(7);
   item->setSourceNode(node->getId());
   JsonPtr withList(empty->createExportRecord(), json_decref);
   EXPECT_EQ(DumpJson(json_object_get(withList.get(), "thresholds")), "[]");
   JsonPtr withNode(item->createExportRecord(), json_decref);
   EXPECT_EQ(DumpJson(json_object_get(json_object_get(withNode.get(), "sourceNode"), "name")), "\"host\"");
}

// The JSON form an item answers with is a definition another item takes
// whole: every member the form writes and an update may set is read by the
// item's member table, with its thresholds' definitions; only identity and
// run-time state stay the other item's.
TEST_F(DCItemExchangeTest, TheJsonFormIsADefinitionAnotherItemTakesWhole)
{
   std::shared_ptr<CountingItem> source = itemWithThresholds({9});
   JsonPtr definition = ParseJson(R"({"description":"Web status","systemTag":"sys","userTag":"web","snmpContext":"ctx",
      "snmpAgentName":"second","perfTabSettings":"<p/>","comments":"watch it","instanceDiscoveryData":"/var","instanceName":"var",
      "flags":2056,"origin":"snmp","resourceId":7,"sourceNode":8,"relatedObject":9,"snmpPort":1161,"snmpVersion":2,
      "instanceDiscoveryMethod":"agentList","instanceRetentionTime":3,"status":"disabled","pollingScheduleType":"custom",
      "pollingInterval":"45","retentionType":"custom","retentionTime":"90","transformationScript":"return $1 * 8;",
      "instanceFilter":"return true;","schedules":["*/5 * * * *"],"accessList":[12],"unitName":"B","aiHint":"disk",
      "predictionEngine":"linear","dataType":"uint64","transformedDataType":"float","deltaCalculation":"averagePerSecond",
      "snmpRawValueType":"uint32","sampleCount":4,"sampleSaveInterval":2,"multiplier":3,"hourlyRetention":20,"dailyRetention":200,
      "mappingTableId":5,"allThresholdsRearmEvent":17,"aggregationDisabled":true,
      "thresholds":[{"id":9,"function":"average","condition":"greater","value":"70","sampleCount":3,"disabled":true}]})");
   ASSERT_EQ(source->updateFromJSON(definition.get(), false), static_cast<uint32_t>(RCC_SUCCESS));

   JsonPtr form(source->toJson(), json_decref);
   std::shared_ptr<CountingItem> copy = makeItem(L"other");
   ASSERT_EQ(copy->updateFromJSON(form.get(), false), static_cast<uint32_t>(RCC_SUCCESS));
   JsonPtr expected(source->toJson(), json_decref), actual(copy->toJson(), json_decref);
   // Both trees are trimmed by the same steps, so a difference that remains is a member that did
   // not travel from source to copy.
   for (json_t *json : {expected.get(), actual.get()})
   {
      for (const char *identity : {"id", "guid"})
         json_object_del(json, identity);
      size_t i;
      json_t *threshold;
      json_array_foreach(json_object_get(json, "thresholds"), i, threshold)
      {
         // The copy never owned threshold 9 and so makes a new one with its own identifier. The
         // event members are run-time state, which the form shows but a definition does not set.
         for (const char *state : {"id", "targetId", "currentSeverity", "lastEventTimestamp", "lastEventMessage"})
            json_object_del(threshold, state);
      }
   }
   EXPECT_EQ(DumpJson(actual.get()), DumpJson(expected.get()));
}
