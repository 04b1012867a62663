// Values pushed by clients: entries addressed by identifiers, names and
// host names, refusals that name the first bad entry and store nothing,
// values cut and kept apart in time; and the names of items resolved.
#include "dc-read-fixture.h"

#include <ovcore-nodes-node.h>

#include <ovcore-objects-access-rights.h>

#include <jansson.h>

namespace
{
// One pushed entry: an object id or name, an item id or name, the value.
struct Pushed
{
   // With a nonzero id FillPush leaves the name out of the message; 0 makes it send objectName
   // right after the id.
   uint32_t objectId;
   std::wstring objectName;
   // Follows the same rule as objectId: dciName is sent only when this is 0.
   uint32_t dciId;
   std::wstring dciName;
   std::wstring value;
};

// Packs the entries one after another with no gaps, so an entry's length depends on how it is
// addressed. An entry given by two ids takes three fields. {0, "pushed-to", 0, "PUSHED.value", "by
// names"} takes five, VID_LIST_BASE to VID_LIST_BASE + 4, and the next entry starts at + 5. A
// reader must therefore look at each id to know whether a name follows.
void FillPush(OVCPMessage &msg, const std::vector<Pushed> &entries)
{
   msg.setField(VID_NUM_ITEMS, static_cast<uint32_t>(entries.size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (const Pushed &e : entries)
   {
      msg.setField(fieldId++, e.objectId);
      if (e.objectId == 0)
         msg.setField(fieldId++, e.objectName.c_str());
      msg.setField(fieldId++, e.dciId);
      if (e.dciId == 0)
         msg.setField(fieldId++, e.dciName.c_str());
      msg.setField(fieldId++, e.value.c_str());
   }
}
} // namespace

class PushedValueTest : public DataReadRequestTest
{
 protected:
   void SetUp() override
   {
      DataReadRequestTest::SetUp();
      node = Insert(std::make_shared<Node>(L"pushed-to", Address(L"10.60.0.1"), 0));
      pushed = AddItem(node, L"Pushed.Value");
      polled = AddItem(node, L"Polled.Value", DCI_ORIGIN_AGENT);
      table = AddTable(node, L"Pushed.Table");
   }

   std::shared_ptr<OVCPMessage> push(RecordingClientSession &s, const std::vector<Pushed> &entries)
   {
      return request(s, CMD_PUSH_DCI_DATA, 0, [&](OVCPMessage &msg) { FillPush(msg, entries); });
   }
   std::shared_ptr<OVCPMessage> push(const std::vector<Pushed> &entries) { return push(session, entries); }

   std::shared_ptr<Node> node;
   std::shared_ptr<DCObject> pushed;
   std::shared_ptr<DCObject> polled;
   std::shared_ptr<DCObject> table;
};

TEST_F(PushedValueTest, EntriesFindTheirTargetAndItemByIdNameOrHostName)
{
   // Every case carries its own value, so a push that stored nothing would leave the previous
   // case's text and fail. "PUSHED.value" has to find "Pushed.Value", which makes the item name
   // lookup case-insensitive, and the "@" prefix selects the lookup by host name.
   const Pushed cases[] = {
       {node->getId(), L"", pushed->getId(), L"", L"by ids"},
       {0, L"pushed-to", 0, L"PUSHED.value", L"by names"},
       {0, L"@10.60.0.1", pushed->getId(), L"", L"by host name"},
   };
   for (const Pushed &c : cases)
   {
      auto reply = push({c});
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << c.value;
      // Index 0 is a valid answer for a bad first entry, so success is told by the field being
      // absent and not by its value.
      EXPECT_FALSE(reply->isFieldExist(VID_FAILED_DCI_INDEX));
      EXPECT_EQ(LastValue(pushed), c.value);
   }
}

TEST_F(PushedValueTest, ABadEntryIsNamedAndNothingOfTheRequestIsStored)
{
   auto user = userSession();
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   // Placed before or after the bad entries below; its text would show up as the item's last value
   // if a part of a refused request were stored.
   Pushed good{node->getId(), L"", pushed->getId(), L"", L"never stored"};
   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      std::vector<Pushed> entries;
      uint32_t rcc;
      // Zero-based position in entries: the table case has two good entries first, so it expects
      // 2.
      uint32_t index;
   };
   // The cases separate the result codes: a polled item exists but has the wrong origin, a table
   // is answered like an item that does not exist, and a missing object has its own code whether
   // it is given by id or by name.
   const Case cases[] = {
       {"a polled item", &session, {good, {node->getId(), L"", polled->getId(), L"", L"x"}, good}, RCC_NOT_PUSH_DCI, 1},
       {"a table", &session, {good, good, {node->getId(), L"", table->getId(), L"", L"x"}}, RCC_INVALID_DCI_ID, 2},
       {"an unknown item name", &session, {good, {node->getId(), L"", 0, L"No.Such.Item", L"x"}}, RCC_INVALID_DCI_ID, 1},
       {"an unknown object", &session, {good, {999999, L"", pushed->getId(), L"", L"x"}}, RCC_INVALID_OBJECT_ID, 1},
       {"an unknown object name", &session, {{0, L"nobody", pushed->getId(), L"", L"x"}}, RCC_INVALID_OBJECT_ID, 0},
       {"no push right", user.get(), {good}, RCC_ACCESS_DENIED, 0},
   };
   for (const Case &c : cases)
   {
      auto reply = push(*c.s, c.entries);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_FAILED_DCI_INDEX), c.index) << c.what;
      // The item has received no value before the loop, so an empty text here holds for all
      // refusals up to this one.
      EXPECT_EQ(LastValue(pushed), L"") << c.what;
   }

   // With no entries there is none to blame, so the refusal carries no index.
   auto empty = request(CMD_PUSH_DCI_DATA, 0, [](OVCPMessage &msg) { msg.setField(VID_NUM_ITEMS, 0u); });
   EXPECT_EQ(empty->getFieldAsUInt32(VID_RCC), RCC_INVALID_ARGUMENT);
   EXPECT_FALSE(empty->isFieldExist(VID_FAILED_DCI_INDEX));

   // Comes after the loop because this push does store its value, which would break the loop's
   // check for an empty one. User and entry are those of the denied case; only the access right
   // differs.
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_PUSH_DATA);
   EXPECT_EQ(push(*user, {good})->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << "the push right is all a push needs";
}

TEST_F(PushedValueTest, ValuesAreCutTo255CharactersAndTwoPushesKeepDistinctTimes)
{
   ASSERT_EQ(push({{node->getId(), L"", pushed->getId(), L"", std::wstring(300, L'v')}})->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(LastValue(pushed), std::wstring(255, L'v'));
   int64_t firstTime = pushed->getLastValueTimestamp();
   ASSERT_EQ(push({{node->getId(), L"", pushed->getId(), L"", L"again"}})->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // Both pushes can fall into the same millisecond; the second value must still be at least 1 ms
   // later than the first.
   EXPECT_GE(pushed->getLastValueTimestamp(), firstTime + 1);
   EXPECT_GE(pushed->getLastPollTime(), pushed->getLastValueTimestamp());
}

TEST_F(PushedValueTest, AGivenTimestampIsTheValuesTime)
{
   auto reply = request(CMD_PUSH_DCI_DATA, 0,
                        [&](OVCPMessage &msg)
                        {
                           FillPush(msg, {{node->getId(), L"", pushed->getId(), L"", L"dated"}});
                           msg.setField(VID_TIMESTAMP, static_cast<int64_t>(1700000000));
                        });
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // The request gives seconds and the item keeps milliseconds: 1700000000 becomes 1700000000000.
   EXPECT_EQ(pushed->getLastValueTimestamp(), INT64_C(1700000000000));
}

TEST_F(PushedValueTest, ANameMatchingOnlyAPushPrototypeMakesTheInstanceThatReceivesTheValue)
{
   auto prototype = new DCItem(CreateUniqueId(IDG_ITEM), L"Disk.{instance}.Free", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_STRING,
                               DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
   // The group in the pattern captures the instance from the pushed name: "disk.c.free" gives "c".
   // The prototype's own name, with its {instance} placeholder, does not equal the pushed name, so
   // only this pattern can link the two.
   json_t *json = json_pack("{s:s, s:s}", "instanceDiscoveryMethod", "push", "instanceDiscoveryData", "^disk\\.(.*)\\.free$");
   ASSERT_EQ(prototype->updateFromJSON(json, false), static_cast<uint32_t>(RCC_SUCCESS));
   // json_pack returned a reference owned by the test, released here once the prototype has read
   // it.
   json_decref(json);
   ASSERT_TRUE(node->addDCObject(prototype, false, false));

   ASSERT_EQ(push({{node->getId(), L"", 0, L"disk.c.free", L"42"}})->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // The instance gets its id during the push, so the test can only find it by name.
   std::shared_ptr<DCObject> instance = node->getDCObjectByName(L"disk.c.free", 0);
   ASSERT_NE(instance, nullptr);
   EXPECT_EQ(LastValue(instance), L"42");
}

TEST_F(PushedValueTest, NamesResolveUpToTheFirstBadObjectAndGoneItemsByTheirId)
{
   // Sends two parallel lists; the object at a position belongs to the item at the same position.
   auto resolve = [&](const std::vector<uint32_t> &objects, const std::vector<uint32_t> &items)
   {
      return request(CMD_RESOLVE_DCI_NAMES, 0,
                     [&](OVCPMessage &msg)
                     {
                        msg.setFieldFromInt32Array(VID_NODE_LIST, objects.size(), objects.data());
                        msg.setFieldFromInt32Array(VID_DCI_LIST, items.size(), items.data());
                     });
   };

   // The second of three pairs has an unknown object. The reply reports that error yet keeps the
   // pair resolved before it, and the valid third pair is not reached.
   auto partial = resolve({node->getId(), 999999, node->getId()}, {pushed->getId(), pushed->getId(), polled->getId()});
   EXPECT_EQ(partial->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
   ASSERT_EQ(partial->getFieldAsUInt32(VID_NUM_ITEMS), 1u);
   EXPECT_EQ(partial->getFieldAsUInt32(VID_LIST_BASE_4), pushed->getId());
   EXPECT_EQ(Text(*partial, VID_LIST_BASE_4 + 1), L"Pushed.Value");
   // Each resolved pair takes four fields, so a second one would begin at + 4.
   EXPECT_FALSE(partial->isFieldExist(VID_LIST_BASE_4 + 4));

   uint32_t goneId = polled->getId();
   ASSERT_TRUE(node->deleteDCObject(goneId, false, 0));
   // The third item, 7, has no object at its position and is dropped. A deleted item is no error:
   // its id in brackets stands in for the texts at + 1 and + 2, and the text at + 3 stays empty.
   auto gone = resolve({node->getId(), node->getId()}, {goneId, pushed->getId(), 7});
   EXPECT_EQ(gone->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(gone->getFieldAsUInt32(VID_NUM_ITEMS), 2u) << "pairs by position, as many as the shorter list";
   std::wstring bracketed = L"[" + std::to_wstring(goneId) + L"]";
   EXPECT_EQ(Text(*gone, VID_LIST_BASE_4 + 1), bracketed);
   EXPECT_EQ(Text(*gone, VID_LIST_BASE_4 + 2), bracketed);
   EXPECT_EQ(Text(*gone, VID_LIST_BASE_4 + 3), L"");
   // The second pair starts at + 4, which puts its name at + 5.
   EXPECT_EQ(Text(*gone, VID_LIST_BASE_4 + 5), L"Pushed.Value");

   EXPECT_EQ(resolve({}, {})->getFieldAsUInt32(VID_RCC), RCC_INVALID_ARGUMENT);
}
