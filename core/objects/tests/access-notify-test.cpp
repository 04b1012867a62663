// Telling clients of a change of access: readers get each object of the subtree once, others only
// removal notices; nothing is sent while loading or for an unpublished object; loops walked once.
#include "access-test-session.h"
#include "netobj-test-object.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr uint32_t READER = 5;
constexpr uint32_t OUTSIDER = 6;

std::vector<uint32_t> Sorted(std::vector<uint32_t> ids)
{
   std::sort(ids.begin(), ids.end());
   return ids;
}

class HiddenObject : public TestObject
{
 public:
   HiddenObject() : TestObject(9, L"hidden") { m_isUnpublished = true; }
};

// top over two branches that share one object (a diamond), beside an
// object outside the subtree.
class AccessNotification : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      NetObj::linkObjects(top, left);
      NetObj::linkObjects(top, right);
      NetObj::linkObjects(left, bottom);
      NetObj::linkObjects(right, bottom);
      top->setUserAccess(READER, ACCESS_READ);
   }
   void TearDown() override
   {
      top->destroy();
      g_objectsLoading = false;
   }

   std::shared_ptr<TestObject> top = std::make_shared<TestObject>(1, L"top");
   std::shared_ptr<TestObject> left = std::make_shared<TestObject>(2, L"left");
   std::shared_ptr<TestObject> right = std::make_shared<TestObject>(3, L"right");
   std::shared_ptr<TestObject> bottom = std::make_shared<TestObject>(4, L"bottom");
};

TEST_F(AccessNotification, ReadersGetTheSubtreeOnceAndOthersOnlyRemovalNotices)
{
   UserSession reader(READER);
   UserSession outsider(OUTSIDER);
   UserSession system(0);

   top->setUserAccess(OUTSIDER, ACCESS_MODIFY);

   EXPECT_EQ(Sorted(reader.sent()), std::vector<uint32_t>({1, 2, 3, 4}));
   EXPECT_TRUE(reader.lost().empty());
   EXPECT_TRUE(outsider.sent().empty());
   EXPECT_EQ(Sorted(outsider.lost()), std::vector<uint32_t>({1, 2, 3, 4}));
   EXPECT_EQ(Sorted(system.sent()), std::vector<uint32_t>({1, 2, 3, 4}));
}

TEST_F(AccessNotification, AUserWhoLosesReadingGetsNoMoreObjectData)
{
   UserSession reader(READER);
   right->setUserAccess(READER, 0);

   EXPECT_EQ(reader.sent(), std::vector<uint32_t>({4}));
   EXPECT_EQ(reader.lost(), std::vector<uint32_t>({3}));
}

TEST_F(AccessNotification, NothingIsSentWhileLoadingOrForAnUnpublishedObject)
{
   UserSession reader(READER);
   g_objectsLoading = true;
   top->setUserAccess(OUTSIDER, ACCESS_READ);
   g_objectsLoading = false;

   auto hidden = std::make_shared<HiddenObject>();
   hidden->setUserAccess(READER, ACCESS_READ);

   EXPECT_TRUE(reader.sent().empty());
   EXPECT_TRUE(reader.lost().empty());
}

TEST_F(AccessNotification, AParentLoopIsWalkedOnce)
{
   UserSession reader(READER);
   UserSession outsider(OUTSIDER);
   ASSERT_TRUE(NetObj::linkObjects(bottom, top));
   reader.forget();
   outsider.forget();

   top->setUserAccess(READER, ACCESS_READ | ACCESS_MODIFY);

   EXPECT_EQ(Sorted(reader.sent()), std::vector<uint32_t>({1, 2, 3, 4}));
   EXPECT_EQ(Sorted(outsider.lost()), std::vector<uint32_t>({1, 2, 3, 4}));
   NetObj::unlinkObjects(bottom, top);
}
} // namespace
