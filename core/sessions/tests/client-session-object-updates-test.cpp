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

   // Subscribed now, it hears of the next change only.
   unsubscribed.session->subscribeForTest(L"Core.Objects");
   shared->setComments(L"third");
   std::vector<uint32_t> lateSaw = UpdatesUntil(unsubscribed.client, shared->getId());
   ASSERT_FALSE(lateSaw.empty());
   EXPECT_EQ(std::find(lateSaw.begin(), lateSaw.end(), secret->getId()), lateSaw.end()) << "no subscription, no updates";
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

// The secret node's change came before the list was fetched: had it been
// recorded, it would have come before the shared node's.
TEST_F(ObjectUpdateTest, ASessionThatHasNotFetchedItsObjectsGetsNoUpdates)
{
   LoggedInClient &early = connectAs(ownerId);
   early.session->subscribeForTest(L"Core.Objects");

   secret->setComments(L"before the list");
   Synchronize(early, false);
   shared->setComments(L"after the list");

   std::vector<uint32_t> saw = UpdatesUntil(early.client, shared->getId());
   ASSERT_FALSE(saw.empty());
   EXPECT_EQ(std::find(saw.begin(), saw.end(), secret->getId()), saw.end());
}

// More changes than one batch carries: the client is told it fell behind,
// then that it caught up, also when the batch size has just grown.
TEST_F(ObjectUpdateTest, AClientBehindByMoreThanABatchIsToldSoAndThenThatItCaughtUp)
{
   LoggedInClient &c = connectAs(ownerId);
   Synchronize(c, true);
   constexpr uint32_t CHANGED = 600;
   for (uint32_t id = 1; id <= CHANGED; id++)
      c.session->onObjectAccessLost(0x30000000 + id);

   std::unique_ptr<OVCPMessage> behind = c.client.waitForUnsolicited(CMD_NOTIFY, UPDATE_WAIT_MS);
   ASSERT_NE(behind, nullptr);
   EXPECT_EQ(behind->getFieldAsUInt32(VID_NOTIFICATION_CODE), static_cast<uint32_t>(NOTIFY_OBJECTS_OUT_OF_SYNC));
   std::unique_ptr<OVCPMessage> caughtUp = c.client.waitForUnsolicited(CMD_NOTIFY, UPDATE_WAIT_MS);
   ASSERT_NE(caughtUp, nullptr);
   EXPECT_EQ(caughtUp->getFieldAsUInt32(VID_NOTIFICATION_CODE), static_cast<uint32_t>(NOTIFY_OBJECTS_IN_SYNC));
   EXPECT_FALSE(c.session->getFlags() & CS_FLAG_OBJECTS_OUT_OF_SYNC);
   uint32_t updates = 0;
   while (c.client.takeUnsolicited(CMD_OBJECT_UPDATE) != nullptr)
      updates++;
   EXPECT_EQ(updates, CHANGED) << "each as deleted, none lost";
}
