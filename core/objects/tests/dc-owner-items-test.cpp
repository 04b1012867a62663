// Items added to an owner: found by identifier and, ignoring letter case,
// by name; a second item with a known identifier is refused and stays the
// caller's; an added item marks the owner's data collection changed; the
// nodes items collect through make the owner their data collection source.
#include "lookup-tree.h"

#include <ovcore-datacoll-item.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
// Each test gives a freshly inserted node some items through addDCObject and then asks the node
// about them: lookups, pending change bits, ownership and source nodes. Setup order matters,
// because the server flag must be set before the node is inserted, and the save cycle must run
// after it so that a later beginSave shows changes made by the test. The items are raw pointers
// whose ownership passes to the node when the add succeeds.
class DCOwnerItemsTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Without this flag, inserting a new node would create its data tables in a database, and
      // this fixture opens none.
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      owner = Insert(std::make_shared<Node>(L"host", Address(L"10.7.0.1"), 0));
      // An empty save cycle takes the changes left over from creation, so CHANGE_DATA_COLLECTION
      // seen later comes from adding items.
      owner->endSave(owner->beginSave());
   }
   void TearDown() override { ResetObjectStore(); }

   // Returns a bare pointer that the caller must hand over or delete.
   DCItem *item(uint32_t id, const wchar_t *name)
   {
      return new DCItem(id, name, DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr,
                        owner, L"Status of network service web", nullptr);
   }

   std::shared_ptr<Node> owner;
};
} // namespace

TEST_F(DCOwnerItemsTest, ItemsAreFoundByIdentifierAndByNameIgnoringCase)
{
   DCItem *status = item(100, L"ChildStatus(42)");
   ASSERT_TRUE(owner->addDCObject(status, false, true));
   ASSERT_TRUE(owner->addDCObject(item(101, L"Agent.Uptime"), false, false));
   EXPECT_NE(owner->beginSave() & CHANGE_DATA_COLLECTION, 0u);

   struct Case
   {
      uint32_t id;
      const wchar_t *name;
      // Expected identifier from both lookups; 0 stands for a null result. The last row's name,
      // ChildStatus(4), is close to ChildStatus(42), so a loose match would show.
      uint32_t found;
   } cases[] = {
       {100, L"ChildStatus(42)", 100},
       {101, L"agent.uptime", 101},
       {100, L"CHILDSTATUS(42)", 100},
       {102, L"ChildStatus(4)", 0},
   };
   for (const Case &c : cases)
   {
      std::shared_ptr<DCObject> byId = owner->getDCObjectById(c.id, 0, true);
      std::shared_ptr<DCObject> byName = owner->getDCObjectByName(c.name, 7);
      EXPECT_EQ(byId ? byId->getId() : 0, c.found) << c.id;
      EXPECT_EQ(byName ? byName->getId() : 0, c.found) << c.name;
   }
   // Compares pointers: the node holds the very object it was given, not a copy.
   EXPECT_EQ(owner->getDCObjectById(100, 7, false).get(), status);
   EXPECT_STREQ(status->getDescription(), L"Status of network service web");
   EXPECT_EQ(status->getOwnerId(), owner->getId());
}

TEST_F(DCOwnerItemsTest, ASecondItemWithAKnownIdentifierIsRefusedAndStaysTheCallers)
{
   ASSERT_TRUE(owner->addDCObject(item(100, L"first"), false, false));
   // The refused item is still the test's to free, hence the unique_ptr; get() lends it to the
   // call without giving it up.
   std::unique_ptr<DCItem> second(item(100, L"second"));
   EXPECT_FALSE(owner->addDCObject(second.get(), false, false));
   EXPECT_STREQ(owner->getDCObjectById(100, 0, true)->getName(), L"first");
   EXPECT_EQ(owner->getDCObjectByName(L"second", 0), nullptr);
}

TEST_F(DCOwnerItemsTest, AnOwnerIsTheDataCollectionSourceOfTheNodesItsItemsNameAsSource)
{
   DCItem *proxied = item(100, L"Agent.Uptime");
   // No object with this identifier exists in the store; the check needs just the number.
   proxied->setSourceNode(4242);
   ASSERT_TRUE(owner->addDCObject(proxied, false, false));
   ASSERT_TRUE(owner->addDCObject(item(101, L"Agent.Version"), false, false));
   EXPECT_TRUE(owner->isDataCollectionSource(4242));
   EXPECT_FALSE(owner->isDataCollectionSource(4243));
}
