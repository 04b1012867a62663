// Object updates pushed to connected clients after a change: to a session
// that fetched its objects and subscribed to "Core.Objects", never to one
// whose user may not read the object or that did not subscribe, and as a
// deletion when the user lost read access.
#include "object-session-fixture.h"

#include <ovcore-objects-access-rights.h>

namespace
{
constexpr uint32_t UPDATE_WAIT_MS = 10000;

// The object list fetched and the channel subscribed to, as a client does
// after its login.
void Synchronize(LoggedInClient &c, bool subscribe)
{
   OVCPMessage msg(CMD_GET_OBJECTS, c.client.newRequestId());
   ASSERT_TRUE(c.client.send(msg));
   ASSERT_NE(c.client.waitForReply(msg.getId()), nullptr);
   ASSERT_FALSE(StreamUntil(c.client, msg.getId(), [](const OVCPMessage &m) { return m.getCode() == CMD_OBJECT_LIST_END; }).empty());
   if (subscribe)
      c.session->subscribeForTest(L"Core.Objects");
}

// The ids of the updates that arrive until one for the object comes, that
// one last; empty when it never came.
std::vector<uint32_t> UpdatesUntil(OVCPTestClient &client, uint32_t objectId, std::unique_ptr<OVCPMessage> *last = nullptr)
{
   std::vector<uint32_t> ids;
   while (std::unique_ptr<OVCPMessage> update = client.waitForUnsolicited(CMD_OBJECT_UPDATE, UPDATE_WAIT_MS))
   {
      ids.push_back(update->getFieldAsUInt32(VID_OBJECT_ID));
      if (ids.back() == objectId)
      {
         if (last != nullptr)
            *last = std::move(update);
         return ids;
      }
   }
   return {};
}
} // namespace

class ObjectUpdateTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      // The secret node first: its lower id puts it before the shared node
      // in any batch that holds both.
      secret = Insert(std::make_shared<Node>(L"secret", Address(L"10.40.0.2"), 0));
      shared = Insert(std::make_shared<Node>(L"shared", Address(L"10.40.0.1"), 0));
      ownerId = NewUser(L"owner");
      readerId = NewUser(L"reader");
      for (const std::shared_ptr<Node> &node : {shared, secret})
         node->setUserAccess(ownerId, OBJECT_ACCESS_READ);
      shared->setUserAccess(readerId, OBJECT_ACCESS_READ);
   }

   std::shared_ptr<Node> shared;
   std::shared_ptr<Node> secret;
   uint32_t ownerId = 0;
   uint32_t readerId = 0;
};

// The reader hears of the shared node's change and, since the secret node's
// was queued before it and sorts before it, would have heard of that first.
TEST_F(ObjectUpdateTest, AChangeReachesSubscribedSessionsThatMayReadTheObject)
{
   LoggedInClient &owner = connectAs(ownerId);
   LoggedInClient &reader = connectAs(readerId);
   LoggedInClient &unsubscribed = connectAs(ownerId);
   Synchronize(owner, true);
   Synchronize(reader, true);
   Synchronize(unsubscribed, false);

   secret->setComments(L"first");
   shared->setComments(L"second");

   std::unique_ptr<OVCPMessage> update;
   std::vector<uint32_t> ownerSaw = UpdatesUntil(owner.client, shared->getId(), &update);
   ASSERT_FALSE(ownerSaw.empty());
   EXPECT_NE(std::find(ownerSaw.begin(), ownerSaw.end(), secret->getId()), ownerSaw.end()) << "the owner may read both";
   wchar_t comments[64];
   EXPECT_STREQ(update->getFieldAsString(VID_COMMENTS, comments, 64), L"second");

   std::vector<uint32_t> readerSaw = UpdatesUntil(reader.client, shared->getId());
   ASSERT_FALSE(readerSaw.empty());
   EXPECT_EQ(std::find(readerSaw.begin(), readerSaw.end(), secret->getId()), readerSaw.end()) << "the reader may not read it";

   // A notice to every session comes after any update queued before it.
   NotifyClientSessions(NOTIFY_SESSION_KILLED, 0);
   EXPECT_NE(unsubscribed.client.waitForUnsolicited(CMD_NOTIFY, UPDATE_WAIT_MS), nullptr);
   EXPECT_EQ(unsubscribed.client.takeUnsolicited(CMD_OBJECT_UPDATE), nullptr) << "no subscription, no updates";
}

TEST_F(ObjectUpdateTest, AUserWhoLostReadAccessIsToldTheObjectIsGone)
{
   LoggedInClient &reader = connectAs(readerId);
   Synchronize(reader, true);

   shared->setUserAccess(readerId, 0);

   std::unique_ptr<OVCPMessage> update;
   ASSERT_FALSE(UpdatesUntil(reader.client, shared->getId(), &update).empty());
   EXPECT_TRUE(update->getFieldAsBoolean(VID_IS_DELETED));
   EXPECT_FALSE(update->isFieldExist(VID_OBJECT_NAME)) << "nothing more of an object it may not read";
}

TEST_F(ObjectUpdateTest, ASessionThatHasNotFetchedItsObjectsGetsNoUpdates)
{
   LoggedInClient &early = connectAs(ownerId);
   early.session->subscribeForTest(L"Core.Objects");
   LoggedInClient &synchronized = connectAs(ownerId);
   Synchronize(synchronized, true);

   shared->setComments(L"changed");
   ASSERT_FALSE(UpdatesUntil(synchronized.client, shared->getId()).empty());
   NotifyClientSessions(NOTIFY_SESSION_KILLED, 0);
   EXPECT_NE(early.client.waitForUnsolicited(CMD_NOTIFY, UPDATE_WAIT_MS), nullptr);
   EXPECT_EQ(early.client.takeUnsolicited(CMD_OBJECT_UPDATE), nullptr);
}
