// Maintenance mode passed down a tree of containers to nodes, the events
// the nodes post on entering and leaving, and the bookkeeping the scheduler
// sets, seen through the event observer and a recording session.
#include "log-capture.h"
#include "managed-test-objects.h"
#include "netobj-test-observers.h"

#include <ovcore-server.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::wstring> Texts(const std::vector<String> &values)
{
   std::vector<std::wstring> texts;
   for (const String &value : values)
      texts.emplace_back(value.cstr());
   return texts;
}

// outer -> {managed, unmanaged, inner -> deep}
class MaintenanceTest : public testing::Test
{
 protected:
   // Events need their source in the index.
   void SetUp() override
   {
      unmanaged->setStatus(STATUS_UNMANAGED);
      managed->setState(0x21);
      for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{outer, managed, unmanaged, inner, deep})
         g_idxObjectById.put(object->getId(), object);
   }
   void TearDown() override { g_idxObjectById.clear(); }

   std::shared_ptr<ManagedObject> outer = std::make_shared<ManagedObject>(1, L"outer");
   std::shared_ptr<TestNode> managed = LinkedChild<TestNode>(outer, 2, L"managed");
   std::shared_ptr<TestNode> unmanaged = LinkedChild<TestNode>(outer, 3, L"unmanaged");
   std::shared_ptr<ManagedObject> inner = LinkedChild<ManagedObject>(outer, 4, L"inner");
   std::shared_ptr<TestNode> deep = LinkedChild<TestNode>(inner, 5, L"deep");
};

TEST_F(MaintenanceTest, EnteringReachesTheManagedNodesBelowAndPostsTheirEvents)
{
   EventRecorder recorder;
   LogCapture log(4);
   outer->enterMaintenanceMode(7, L"disk swap");

   std::vector<PostedEvent> events = recorder.events();
   ASSERT_EQ(events.size(), 2u);
   EXPECT_EQ(events[0].sourceObjectId, 2u);
   EXPECT_EQ(events[1].sourceObjectId, 5u);
   for (const PostedEvent &event : events)
   {
      EXPECT_EQ(event.code, static_cast<uint32_t>(SYS_MAINTENANCE_MODE_ENTERED));
      EXPECT_EQ(Texts(event.parameterNames), (std::vector<std::wstring>{L"comments", L"userId", L"userName"}));
      EXPECT_EQ(Texts(event.parameterValues), (std::vector<std::wstring>{L"disk swap", L"0x00000007", L"{7}"}));
   }
   EXPECT_EQ(managed->getMaintenanceEventId(), events[0].id);
   EXPECT_EQ(deep->getMaintenanceEventId(), events[1].id);
   EXPECT_NE(events[0].id, events[1].id);
   EXPECT_EQ(managed->getMaintenanceInitiator(), 7u);
   EXPECT_EQ(managed->getModified() & 0x14u, 0x14u);
   EXPECT_FALSE(unmanaged->isInMaintenanceMode());
   // Containers pass the request on without being in maintenance themselves.
   EXPECT_FALSE(outer->isInMaintenanceMode());
   EXPECT_FALSE(inner->isInMaintenanceMode());

   for (const wchar_t *line :
        {L"Entering maintenance mode for object outer [1] (Container)", L"Entering maintenance mode for object inner [4] (Container)",
         L"Entering maintenance mode for managed [2] (initiated by {7})"})
      EXPECT_TRUE(log.contains(line)) << log.dump();
}

TEST_F(MaintenanceTest, LeavingRestoresTheStateAndPostsTheLeftEvents)
{
   outer->enterMaintenanceMode(0, nullptr);
   managed->setState(0x3);
   EventRecorder recorder;
   // The restored state differs, so a status poll is queued there.
   g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 2);
   outer->leaveMaintenanceMode(0);
   ThreadPoolDestroy(g_pollerThreadPool);
   g_pollerThreadPool = nullptr;

   std::vector<PostedEvent> events = recorder.events();
   ASSERT_EQ(events.size(), 2u);
   EXPECT_EQ(events[0].code, 79u);
   EXPECT_EQ(events[0].sourceObjectId, 2u);
   EXPECT_EQ(Texts(events[0].parameterNames), (std::vector<std::wstring>{L"userId", L"userName"}));
   EXPECT_EQ(Texts(events[0].parameterValues), (std::vector<std::wstring>{L"0x00000000", L"system"}));
   EXPECT_FALSE(managed->isInMaintenanceMode());
   EXPECT_EQ(managed->getMaintenanceInitiator(), 0u);
   EXPECT_EQ(managed->getState(), 0x21u);
}

TEST_F(MaintenanceTest, RepeatedRequestsAreLoggedNoOps)
{
   managed->enterMaintenanceMode(0, L"first");
   uint64_t eventId = managed->getMaintenanceEventId();
   EventRecorder recorder;
   LogCapture log(5);
   managed->enterMaintenanceMode(0, L"second");
   deep->leaveMaintenanceMode(0);

   EXPECT_TRUE(recorder.events().empty());
   EXPECT_EQ(managed->getMaintenanceEventId(), eventId);
   EXPECT_TRUE(log.contains(L"managed [2] is already in maintenance mode")) << log.dump();
   EXPECT_TRUE(log.contains(L"deep [5] is not in maintenance mode")) << log.dump();
}

TEST(MaintenanceBookkeeping, ScheduledFlagNotifiesOnlyOnChange)
{
   auto object = std::make_shared<ManagedObject>(9, L"scheduled");
   RecordingSession session;
   object->setMaintenanceScheduled(false);
   EXPECT_TRUE(session.noticedIds().empty());
   object->setMaintenanceScheduled(true);
   object->setMaintenanceScheduled(true);
   EXPECT_TRUE(object->isMaintenanceScheduled());
   EXPECT_EQ(session.noticedIds(), std::vector<uint32_t>({9}));
   EXPECT_EQ(object->getModified(), 0u);

   object->updateMaintenanceEventId(1234);
   EXPECT_EQ(object->getMaintenanceEventId(), 1234u);
   EXPECT_EQ(object->getModified(), CHANGE_PROPERTIES);
}
} // namespace
