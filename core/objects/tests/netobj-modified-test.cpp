// Marking objects modified: the change bits are marked and the object announced, except while
// loading or for an unpublished object, and attributes with one leading "$" go unannounced.
#include "netobj-test-object.h"
#include "netobj-test-observers.h"

#include <gtest/gtest.h>

namespace
{
class HiddenObject : public TestObject
{
 public:
   HiddenObject() : TestObject(2, L"hidden") { m_isUnpublished = true; }
};

class NetObjModified : public ::testing::Test
{
 protected:
   void TearDown() override { g_objectsLoading = false; }

   RecordingSession session;
   std::shared_ptr<TestObject> object = std::make_shared<TestObject>(1, L"object");
};

TEST_F(NetObjModified, MarksTheBitsAndAnnouncesTheObject)
{
   object->setModified(CHANGE_PROPERTIES);
   object->setModified(CHANGE_URLS, false);
   EXPECT_EQ(object->getModified(), CHANGE_PROPERTIES | CHANGE_URLS);
   EXPECT_EQ(session.noticedIds(), std::vector<uint32_t>({1}));
}

TEST_F(NetObjModified, NoBitsOnlyAnnounces)
{
   object->setModified(0);
   EXPECT_EQ(object->getModified(), 0u);
   EXPECT_EQ(session.noticedIds(), std::vector<uint32_t>({1}));
}

TEST_F(NetObjModified, WhileLoadingNothingIsMarkedOrAnnounced)
{
   g_objectsLoading = true;
   object->setModified(CHANGE_ALL);
   object->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::IGNORE);
   EXPECT_EQ(object->getModified(), 0u);
   EXPECT_TRUE(session.noticedIds().empty());
}

TEST_F(NetObjModified, AnUnpublishedObjectIsMarkedButNotAnnounced)
{
   auto hidden = std::make_shared<HiddenObject>();
   hidden->setModified(CHANGE_PROPERTIES);
   EXPECT_EQ(hidden->getModified(), CHANGE_PROPERTIES);
   EXPECT_TRUE(session.noticedIds().empty());
}

TEST_F(NetObjModified, AttributeChangesAreAnnouncedUnlessTheNameHasOneLeadingDollar)
{
   struct Case
   {
      const wchar_t *name;
      bool announced;
   };
   const Case cases[] = {{L"$lastSeen", false}, {L"$$timeZone", true}, {L"site", true}, {L"$", false}};
   for (const Case &c : cases)
   {
      auto target = std::make_shared<TestObject>(10, L"target");
      RecordingSession watcher;
      target->setCustomAttribute(c.name, SharedString(L"value"), 0, StateChange::IGNORE);
      target->deleteCustomAttribute(c.name);
      EXPECT_EQ(target->getModified(), CHANGE_CUSTOM_ATTRIBUTES) << c.name;
      EXPECT_EQ(watcher.noticedIds().size(), c.announced ? 2u : 0u) << c.name;
   }
}
} // namespace
