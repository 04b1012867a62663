// An owner's whole item set towards clients: the item-list download (items
// the user may not see left out, the end of the sequence always sent), the
// item count in the object message and a template's last-value summary in
// both forms.
#include "dc-test-fixture.h"
#include "json-test-helpers.h"

#include <ovcore-classes-template.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovjson.h>

#include <vector>

namespace
{
// The parts of a message that the tests check. They are read out during the send, because
// sendMessage() gets only a reference and the message need not outlive the call.
struct SentMessage
{
   uint16_t code;
   uint32_t requestId;
   bool endOfSequence;
   uint32_t itemId;
   size_t fieldCount;
};

class DownloadSession : public ClientSession
{
 public:
   explicit DownloadSession(uint32_t userId) : m_userId(userId) {}
   uint32_t getUserId() const override { return m_userId; }
   bool sendMessage(const OVCPMessage &msg) override
   {
      sent.push_back({msg.getCode(), msg.getId(), msg.isEndOfSequence(), msg.getFieldAsUInt32(VID_DCI_ID), msg.getFieldCount()});
      return true;
   }

   std::vector<SentMessage> sent;

 private:
   uint32_t m_userId;
};

class DCOwnerExchangeTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      tmpl = Insert(std::make_shared<Template>(L"template"));
   }
   // The template takes over the raw pointer, so the returned one is valid as long as the template
   // keeps the item. Ids come from ++m_lastId, which makes the first item 501.
   DCItem *addItem(const wchar_t *name, uint32_t flags = 0)
   {
      auto item = new CountingItem(++m_lastId, name, DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_DEFAULT, nullptr, tmpl);
      item->setFlags(flags);
      EXPECT_TRUE(tmpl->addDCObject(item, false, false));
      return item;
   }

   std::shared_ptr<Template> tmpl;
   uint32_t m_lastId = 500;
};
} // namespace

TEST_F(DCOwnerExchangeTest, DownloadSendsTheItemsTheUserMaySeeThenEndsTheSequence)
{
   DCItem *open = addItem(L"open");
   DCItem *closed = addItem(L"closed");
   DCItem *last = addItem(L"last");
   IntegerArray<uint32_t> onlyUser9;
   onlyUser9.add(9);
   closed->setAccessList(onlyUser9);

   // User 0 gets all three items although closed lists only user 9; user 7 misses closed. With the
   // closing message that makes 4 and 3 messages, and the items come in the order they were added.
   struct Case
   {
      uint32_t userId;
      std::vector<uint32_t> items;
   } cases[] = {{0, {open->getId(), closed->getId(), last->getId()}}, {7, {open->getId(), last->getId()}}};
   for (const Case &c : cases)
   {
      DownloadSession session(c.userId);
      tmpl->sendItemsToClient(c.userId, 77, [&session](const OVCPMessage &msg) { return session.sendMessage(msg); });
      ASSERT_EQ(session.sent.size(), c.items.size() + 1) << c.userId;
      for (size_t i = 0; i < c.items.size(); i++)
      {
         EXPECT_EQ(session.sent[i].code, CMD_NODE_DCI);
         EXPECT_EQ(session.sent[i].requestId, 77u);
         EXPECT_FALSE(session.sent[i].endOfSequence);
         EXPECT_EQ(session.sent[i].itemId, c.items[i]);
      }
      // The end is a message of its own without fields, not a mark on the last item, so it can be
      // sent even when there is no item to carry it.
      const SentMessage &end = session.sent.back();
      EXPECT_EQ(end.code, CMD_NODE_DCI);
      EXPECT_EQ(end.requestId, 77u);
      EXPECT_TRUE(end.endOfSequence);
      EXPECT_EQ(end.fieldCount, 0u);
   }

   OVCPMessage object;
   tmpl->fillMessageUnlocked(&object, 7);
   // The count is not narrowed to what user 7 may see: it is 3, while the download gave that user
   // 2 items.
   EXPECT_EQ(object.getFieldAsUInt32(VID_NUM_ITEMS), 3u);
}

TEST_F(DCOwnerExchangeTest, EmptyOwnerSendsOnlyTheEndOfTheSequence)
{
   DownloadSession session(0);
   tmpl->sendItemsToClient(0, 5, [&session](const OVCPMessage &msg) { return session.sendMessage(msg); });
   ASSERT_EQ(session.sent.size(), 1u);
   EXPECT_TRUE(session.sent[0].endOfSequence);
   EXPECT_EQ(session.sent[0].fieldCount, 0u);
}

TEST_F(DCOwnerExchangeTest, SummaryPutsEachSelectedItemInItsOwnBlock)
{
   DCItem *first = addItem(L"first", DCObject::SHOW_ON_OBJECT_TOOLTIP);
   addItem(L"overview only", DCObject::SHOW_IN_OBJECT_OVERVIEW);
   // One matching flag is enough: the request below asks for tooltip items only, and this one is
   // listed with its overview flag set as well.
   DCItem *second = addItem(L"second", DCObject::SHOW_ON_OBJECT_TOOLTIP | DCObject::SHOW_IN_OBJECT_OVERVIEW);
   DCItem *third = addItem(L"third", DCObject::SHOW_ON_OBJECT_TOOLTIP);

   OVCPMessage refused;
   // With a false fourth argument a template refuses and leaves the message untouched; with true,
   // as below, it answers.
   EXPECT_EQ(tmpl->getDataCollectionSummary(&refused, true, false, false, 0), static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_EQ(refused.getFieldCount(), 0u);

   OVCPMessage msg;
   ASSERT_EQ(tmpl->getDataCollectionSummary(&msg, true, false, true, 0), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_ITEMS), 3u);
   // Each record starts with the owner and the item.
   EXPECT_EQ(msg.getFieldAsUInt32(0x10000001), first->getId());
   // The records lie 0x32 (50) field ids apart, so the item ids are at 0x10000001, 0x10000033 and
   // 0x10000065. The item meant for the overview takes no block: second follows first directly,
   // and 0x10000097, where a fourth record would have its item, stays empty.
   EXPECT_EQ(msg.getFieldAsUInt32(0x10000033), second->getId());
   EXPECT_EQ(msg.getFieldAsUInt32(0x10000065), third->getId());
   EXPECT_FALSE(msg.isFieldExist(0x10000097));
}

TEST_F(DCOwnerExchangeTest, JsonSummaryListsTheSelectedItemsTheUserMaySeeAndTheFilterAccepts)
{
   DCItem *first = addItem(L"first", DCObject::SHOW_ON_OBJECT_TOOLTIP);
   addItem(L"overview only", DCObject::SHOW_IN_OBJECT_OVERVIEW);
   DCItem *closed = addItem(L"closed", DCObject::SHOW_ON_OBJECT_TOOLTIP);
   DCItem *last = addItem(L"last", DCObject::SHOW_ON_OBJECT_TOOLTIP);
   IntegerArray<uint32_t> onlyUser9;
   onlyUser9.add(9);
   closed->setAccessList(onlyUser9);
   // Through this type the JSON overload is looked up in DataCollectionOwner.
   DataCollectionOwner *owner = tmpl.get();

   JsonPtr refused(json_array(), json_decref);
   EXPECT_EQ(owner->getDataCollectionSummary(refused.get(), true, false, false, 7, nullptr), static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_EQ(json_array_size(refused.get()), 0u);

   // A null filter accepts every item. In both cases closed is missing because user 7 is not on
   // its list, and "overview only" because tooltip items are asked for. The lambda then narrows
   // the rest to last.
   struct Case
   {
      std::function<bool(DCObject *)> filter;
      std::vector<uint32_t> items;
   } cases[] = {{nullptr, {first->getId(), last->getId()}},
                {[](DCObject *item) { return wcscmp(item->getName().cstr(), L"last") == 0; }, {last->getId()}}};
   for (const Case &c : cases)
   {
      JsonPtr values(json_array(), json_decref);
      ASSERT_EQ(owner->getDataCollectionSummary(values.get(), true, false, true, 7, c.filter), static_cast<uint32_t>(RCC_SUCCESS));
      std::vector<uint32_t> ids;
      size_t i;
      json_t *entry;
      // The entries are borrowed from the array, which JsonPtr releases at the end of each pass.
      json_array_foreach(values.get(), i, entry)
      {
         ids.push_back(static_cast<uint32_t>(json_integer_value(json_object_get(entry, "id"))));
         EXPECT_EQ(json_integer_value(json_object_get(entry, "ownerId")), tmpl->getId());
      }
      EXPECT_EQ(ids, c.items);
   }
}

TEST_F(DCOwnerExchangeTest, TargetsAnswerTheJsonSummaryThroughTheOwnerWithoutRefusing)
{
   auto item = new CountingItem(++m_lastId, L"on the node", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_DEFAULT, nullptr, node);
   ASSERT_TRUE(node->addDCObject(item, false, false));
   DataCollectionOwner *owner = node.get();

   JsonPtr values(json_array(), json_decref);
   // The false fourth argument that a template refuses is accepted for a node. With both selection
   // arguments off, the item is listed although it has neither the tooltip nor the overview flag.
   EXPECT_EQ(owner->getDataCollectionSummary(values.get(), false, false, false, 0, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(json_array_size(values.get()), 1u);
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(values.get(), 0), "id")), item->getId());
}
