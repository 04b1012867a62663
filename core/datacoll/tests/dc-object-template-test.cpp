// Items made from other items: re-binding to another owner (with a new
// identifier and GUID only when asked, texts expanded for the new owner),
// and a template item's definition taken over with the target's macros,
// except by an item that overrides its template, and without the status
// where a user disabled the item.
#include "dc-test-fixture.h"

namespace
{
class DCObjectTemplateTest : public DataCollectionTest
{
 protected:
   // Disabled items take the template's status, so only the user's
   // disabling keeps one disabled.
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      SetServerFlag(AF_APPLY_TO_DISABLED_DCI_FROM_TEMPLATE);
      other = Insert(std::make_shared<Node>(L"edge", Address(L"10.7.0.2"), 0));
      source = makeItem(L"Ping(%{node_name})", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_CUSTOM, L"30");
      source->setDescription(L"Ping of %{node_name}");
      source->setUserTag(L"ping");
      source->setStatus(ITEM_STATUS_DISABLED, false, false);
   }

   void TearDown() override
   {
      ClearServerFlag(AF_APPLY_TO_DISABLED_DCI_FROM_TEMPLATE);
      DataCollectionTest::TearDown();
   }

   std::shared_ptr<Node> other;
   std::shared_ptr<CountingItem> source;
};
} // namespace

TEST_F(DCObjectTemplateTest, RebindingKeepsTheIdentityUnlessANewIdentifierIsGiven)
{
   std::shared_ptr<CountingItem> item = makeItem(L"Name of %{node_name}");
   uuid guid = item->getGuid();
   item->changeBinding(0, other, false);
   EXPECT_EQ(item->getOwnerId(), other->getId());
   EXPECT_TRUE(item->getGuid().equals(guid));
   EXPECT_STREQ(item->getName(), L"Name of %{node_name}");

   item->changeBinding(777, other, true);
   EXPECT_EQ(item->getId(), 777u);
   EXPECT_FALSE(item->getGuid().equals(guid));
   EXPECT_STREQ(item->getName(), L"Name of edge");
}

TEST_F(DCObjectTemplateTest, AnItemTakesTheTemplateItemsDefinitionForItsOwner)
{
   struct Case
   {
      const char *name;
      uint32_t flags;
      bool disabledByUser;
      const wchar_t *expectedName;
      int expectedStatus;
   } cases[] = {
       {"plain", 0, false, L"Ping(edge)", ITEM_STATUS_DISABLED},
       {"override", DCObject::TEMPLATE_OVERRIDE, false, L"old", ITEM_STATUS_ACTIVE},
       {"disabled by user", 0, true, L"Ping(edge)", ITEM_STATUS_DISABLED},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto item = std::make_shared<CountingItem>(900, L"old", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, other);
      item->setFlags(c.flags);
      if (c.disabledByUser)
         item->setStatus(ITEM_STATUS_DISABLED, false, true);
      source->setStatus(c.disabledByUser ? ITEM_STATUS_ACTIVE : ITEM_STATUS_DISABLED, false, false);
      item->updateFromTemplate(source.get());

      EXPECT_STREQ(item->getName(), c.expectedName);
      EXPECT_EQ(item->getStatus(), c.expectedStatus);
      if (c.flags == 0)
      {
         EXPECT_STREQ(item->getDescription(), L"Ping of edge");
         EXPECT_EQ(item->getEffectivePollingInterval(), 30);
         EXPECT_EQ(item->getOrigin(), DCI_ORIGIN_INTERNAL);
      }
   }
}
