// Object updates pushed to connected clients after a change: to a session
// that fetched its objects and subscribed to "Core.Objects", never to one
// whose user may not read the object or that did not subscribe, as a
// deletion when the user lost read access, with node credentials masked by
// the user's rights, and in batches that tell a client when it fell behind.
#include "object-session-fixture.h"

#include "log-capture.h"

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

// Changes queued at once, every run well under the pace's 500 ms: the first
// run sends 500 and grows the batch to 1500, which then stays. The client
// is behind only when a run of the batch size still left objects waiting;
// a run that emptied the set caught up, however full it was.
TEST_F(ObjectUpdateTest, AClientIsToldItFellBehindOnlyWhenAFullBatchLeftObjectsWaiting)
{
   struct Case
   {
      uint32_t changed;
      std::vector<uint32_t> notices;
   };
   const Case cases[] = {
       {2000, {}}, // 500, then 1500 with nothing left
       {2500, {NOTIFY_OBJECTS_OUT_OF_SYNC, NOTIFY_OBJECTS_IN_SYNC}}, // 500, 1500 with 500 left, 500
   };
   // Posts leave in order: one made after the batches follows any notice they posted.
   constexpr uint32_t MARKER = 0xFFFF;
   uint32_t nextId = 0x30000000;
   for (const Case &c : cases)
   {
      LogCapture log(4);
      LoggedInClient &client = connectAs(ownerId);
      Synchronize(client, true);
      for (uint32_t i = 0; i < c.changed; i++)
         client.session->onObjectAccessLost(nextId++);

      uint32_t updates = 0;
      while ((updates < c.changed) && (client.client.waitForUnsolicited(CMD_OBJECT_UPDATE, UPDATE_WAIT_MS) != nullptr))
         updates++;
      EXPECT_EQ(updates, c.changed) << c.changed << " changes, each as deleted, none lost";
      ASSERT_TRUE(WaitUntil([&client] { return client.session->getPendingRequests() == 0; }, UPDATE_WAIT_MS)) << "the batches end";
      client.session->notify(MARKER, 0);
      std::vector<uint32_t> notices;
      while (std::unique_ptr<OVCPMessage> notice = client.client.waitForUnsolicited(CMD_NOTIFY, UPDATE_WAIT_MS))
      {
         uint32_t code = notice->getFieldAsUInt32(VID_NOTIFICATION_CODE);
         if (code == MARKER)
            break;
         notices.push_back(code);
      }
      EXPECT_EQ(notices, c.notices) << c.changed << " changes";
      EXPECT_FALSE(client.session->getFlags() & CS_FLAG_OBJECTS_OUT_OF_SYNC) << c.changed << " changes";
      EXPECT_EQ(log.count(L"Object notification settings changed: batchSize=1500 delay=200"), 1u) << log.dump();
   }
}

// The batch masks as the object list does, by each session's user: every
// credential field, also those the node never set.
TEST_F(ObjectUpdateTest, NodeCredentialsInAnUpdateAreMaskedForUsersWhoMayNotSeeThem)
{
   const std::vector<CredentialViewer> cases = CredentialViewers(*shared, readerId);
   std::vector<LoggedInClient *> clients;
   for (const CredentialViewer &c : cases)
   {
      clients.push_back(&connectAs(c.userId));
      Synchronize(*clients.back(), true);
   }

   shared->setComments(L"changed");

   const uint32_t credentialFields[] = {VID_SHARED_SECRET,        VID_SNMP_AUTH_OBJECT,       VID_SNMP_AUTH_PASSWORD,
                                        VID_SNMP_PRIV_PASSWORD,   VID_SSH_PASSWORD,           VID_SSH_LOGIN,
                                        VID_ALT_SNMP_AUTH_OBJECT, VID_ALT_SNMP_AUTH_PASSWORD, VID_ALT_SNMP_PRIV_PASSWORD};
   for (size_t i = 0; i < clients.size(); i++)
   {
      const CredentialViewer &c = cases[i];
      std::unique_ptr<OVCPMessage> update;
      ASSERT_FALSE(UpdatesUntil(clients[i]->client, shared->getId(), &update).empty()) << c.who;
      wchar_t value[64];
      for (uint32_t field : credentialFields)
         EXPECT_EQ(std::wstring(update->getFieldAsString(field, value, 64)) == L"********", c.masked) << c.who << ", field " << field;
      if (c.seesSecret)
      {
         EXPECT_STREQ(update->getFieldAsString(VID_SHARED_SECRET, value, 64), L"agent-secret") << c.who;
      }
   }
}
