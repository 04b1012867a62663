// What reaches a client that follows updates: subscriptions by channel, and
// each kind of change against the session's rights and subscriptions, on
// sessions without a socket that keep what is posted to them; the server
// statistics, the script library's requests and the dependencies of
// library scripts through the dispatcher.
#include "lookup-tree.h"
#include "recording-client-session.h"

#include <ovcore-business-service-check.h>
#include <ovcore-business-service.h>
#include <ovcore-datacoll-script-dependencies.h>
#include <ovcore-events-actions.h>
#include <ovcore-events-event.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects.h>
#include <ovcore-script-objects.h>
#include <ovcore-security-audit.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security-users.h>
#include <ovcore-sessions-audit.h>
#include <ovcore-sessions-userdb.h>
#include <ovcore-sessions.h>

#include <ovstrset.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
// READER + 1, that is 6, serves as a user to whom the tests grant no access to any object.
const uint32_t READER = 5;

// A logged-in session of the user with the rights, in the registry.
class Follower : public RecordingClientSession
{
 public:
   Follower(uint32_t userId, uint64_t rights) : RecordingClientSession(userId)
   {
      enterState(true, true);
      setUserForTest(userId, rights);
      // Registering comes last, since from here on notifications can reach the session and its
      // state and rights must already be in place.
      RegisterClientSession(this);
   }
   // The tests keep these sessions on the stack, so the registry has to drop its pointer before
   // the object goes.
   ~Follower() override { UnregisterClientSession(this); }

   // Sends a real subscription request through the dispatcher and returns the result code of its
   // reply.
   uint32_t subscribe(const wchar_t *channel, bool on = true)
   {
      auto request = new OVCPMessage(CMD_CHANGE_SUBSCRIPTION, 9);
      request->setField(VID_NAME, channel);
      request->setField(VID_OPERATION, static_cast<uint16_t>(on ? 1 : 0));
      // The reply must be the only message when onlyResult reads it, so older ones are cleared
      // first. It is cleared in turn afterwards, so that codes() counts notifications and not this
      // reply.
      clearSent();
      dispatch(request);
      uint32_t rcc = static_cast<uint32_t>(onlyResult());
      clearSent();
      return rcc;
   }
   // The codes of the messages it received, waiting (bounded) for expected of them.
   std::vector<uint16_t> codes(size_t expected)
   {
      // The limit is 5000 ms when messages are expected and 200 ms when none are. Whatever has
      // arrived is returned, fewer or more than expected, so callers check the size themselves.
      waitForSent(expected, std::chrono::milliseconds(expected > 0 ? 5000 : 200));
      std::vector<uint16_t> result;
      for (const auto &msg : sent())
         result.push_back(msg->getCode());
      return result;
   }
};

// A session whose producer read its flags before the session's end began:
// the producer's checks see the flags as they were then, and it is held in
// the first of them, under the registry's read lock, until the end has
// waited out the session's pending work (the logout's audit record comes
// after that wait).
class EndingFollower : public RecordingClientSession
{
 public:
   // Static because it is read after the session is gone, and atomic because the deletion may
   // happen on another thread than the test's. The value -1 means that no session has been deleted
   // yet.
   static inline std::atomic<int32_t> s_pendingAtDeletion{-1};

   EndingFollower() : RecordingClientSession(READER)
   {
      enterState(true, false);
      // This flag and the subscription below prepare the session for the object change that the
      // producer will report to it.
      setFlag(CS_FLAG_OBJECTS_SENT);
      subscribeForTest(L"Core.Objects");
      // Saved while the session is still in its working state. These are the flags the producer
      // will be shown after the end has begun.
      m_flagsSeenByProducer = ClientSession::getFlags();
      RegisterClientSession(this);
   }
   // Stores the pending count for the test to read later. Unlike Follower it does not unregister,
   // since that belongs to the session's end.
   ~EndingFollower() override { s_pendingAtDeletion = getPendingRequests(); }

   // On the producer's thread.
   void changeAsProducer(uint32_t objectId)
   {
      // Stored before the enumeration, because getFlags recognises the producer by this id.
      m_producer = std::this_thread::get_id();
      EnumerateClientSessions([objectId](ClientSession *session) { session->onObjectAccessLost(objectId); });
   }
   // Can be called only once per session: a promise gives out its future a single time and throws
   // on a second request.
   void waitUntilProducerHeld() { m_producerHeld.get_future().wait(); }

   // Threads other than the producer get the real flags, so the session's end runs as usual. The
   // producer blocks in its first call until the end's audit record is written, and gets the saved
   // flags from every call.
   uint32_t getFlags() const override
   {
      if (std::this_thread::get_id() != m_producer)
         return ClientSession::getFlags();
      // Only the first check blocks; later ones skip this and return at once. Setting the promise
      // twice would throw.
      std::call_once(m_holdOnce,
                     [this]
                     {
                        // The signal has to come before the wait. The other way round the test
                        // would never learn that the producer is held, would not start the end,
                        // and both threads would wait for ever.
                        m_producerHeld.set_value();
                        m_endWaited.get_future().wait();
                     });
      return m_flagsSeenByProducer;
   }

 protected:
   void writeAuditLogV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, va_list args) override
   {
      // The session's first audit record lets the producer go, and call_once keeps later records
      // from setting the promise again. This relies on no record being written before the end has
      // done its waiting.
      std::call_once(m_releaseOnce, [this] { m_endWaited.set_value(); });
      RecordingClientSession::writeAuditLogV(subsystem, success, objectId, format, args);
   }

 private:
   uint32_t m_flagsSeenByProducer = 0;
   // Written on the producer's thread while other threads compare it in getFlags, hence atomic.
   // The default id stands for no thread, so nobody is taken for the producer before
   // changeAsProducer runs.
   std::atomic<std::thread::id> m_producer{};
   // Mutable, like the two promises, because getFlags is const and still has to use them.
   mutable std::once_flag m_holdOnce;
   std::once_flag m_releaseOnce;
   mutable std::promise<void> m_producerHeld;
   mutable std::promise<void> m_endWaited;
};

// The suite shares one client thread pool, while the object store is built and reset around each
// test. A test therefore starts with a fresh node that only READER has been given access to.
class UpdateNotificationsTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { g_clientThreadPool = ThreadPoolCreate(L"CLIENT", 2, 4); }
   static void TearDownTestSuite()
   {
      ThreadPoolDestroy(g_clientThreadPool);
      // The pool is a global, so the pointer is cleared to keep it from outliving what it points
      // to.
      g_clientThreadPool = nullptr;
   }
   void SetUp() override
   {
      InitObjects();
      node = Insert(std::make_shared<Node>(L"watched", Address(L"10.5.0.1"), 0));
      // The right to modify is what the threshold and policy cases depend on. Their sessions have
      // no system rights at all, so delivery there follows from the node's access list.
      node->setUserAccess(READER, ACCESS_READ | ACCESS_READ_ALARMS | ACCESS_MODIFY);
   }
   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<Node> node;
};
} // namespace

TEST_F(UpdateNotificationsTest, AChannelReachesOnlyItsSubscribersAndABlankNameIsRefused)
{
   Follower follower(READER, 0);
   // Trimming leaves nothing of a name made of blanks, so it counts as empty.
   EXPECT_EQ(follower.subscribe(L"   "), RCC_INVALID_ARGUMENT);
   EXPECT_EQ(follower.subscribe(L" Core.Alarms "), RCC_SUCCESS) << "the name is trimmed";
   EXPECT_EQ(follower.subscribe(L"Core.Alarms"), RCC_SUCCESS) << "twice is no error";
   EXPECT_TRUE(follower.isSubscribedTo(L"Core.Alarms"));
   NotifyClientSessions(77, 1, L"Core.Alarms");
   // Differs from the line above in channel and number, so the value 1 checked below proves which
   // of the two got through.
   NotifyClientSessions(77, 2, L"Core.Events");
   ASSERT_EQ(follower.codes(1).size(), 1u);
   EXPECT_EQ(follower.sent()[0]->getFieldAsUInt32(VID_NOTIFICATION_DATA), 1u);

   EXPECT_EQ(follower.subscribe(L"Core.Alarms", false), RCC_SUCCESS);
   // Subscriptions behave as a set and not as a counter.
   EXPECT_FALSE(follower.isSubscribedTo(L"Core.Alarms")) << "one removal undoes two additions";
   EXPECT_EQ(follower.subscribe(L"Core.Alarms", false), RCC_SUCCESS) << "removing what is not there is no error";
   // The last subscribe call cleared what was received before, so any message seen now could only
   // be this one.
   NotifyClientSessions(77, 3, L"Core.Alarms");
   EXPECT_TRUE(follower.codes(0).empty());
}

TEST_F(UpdateNotificationsTest, ASessionNotLoggedInHearsNothingNotEvenForEveryone)
{
   // Registered like the follower but never moved to the logged-in state, so that state is the
   // difference being tested.
   RecordingClientSession stranger(READER);
   RegisterClientSession(&stranger);
   Follower follower(READER, 0);
   // A null channel addresses every logged-in session, subscribed or not.
   NotifyClientSessions(77, 0, nullptr);
   uuid image = uuid::generate();
   EnumerateClientSessions([&image](ClientSession *s) { s->onLibraryImageChange(image, false); });
   // Waiting for the follower's two messages first means that both notifications have been worked
   // through before the stranger's empty list is checked.
   EXPECT_EQ(follower.codes(2).size(), 2u);
   EXPECT_TRUE(stranger.sent().empty());
   // The recording class is registered by hand here, so it is also removed by hand. The checks
   // above are EXPECTs, which do not return early and so cannot skip this line.
   UnregisterClientSession(&stranger);
}

// Each kind of change against a session that follows its channel with the
// rights it needs and one that lacks exactly one of them.
// Without the audit log's right a subscriber reads nothing of the others'
// audit trail.
TEST_F(UpdateNotificationsTest, AnAuditRecordReachesOnlyASubscriberWithTheAuditRight)
{
   StartAuditRecordDelivery();
   // The first session has both the right and the subscription, and the other two lack one each.
   Follower auditor(READER, SYSTEM_ACCESS_VIEW_AUDIT_LOG);
   Follower subscriberWithoutRight(READER, SYSTEM_ACCESS_VIEW_EVENT_LOG);
   Follower rightWithoutSubscription(READER, SYSTEM_ACCESS_VIEW_AUDIT_LOG);
   ASSERT_EQ(auditor.subscribe(AUDIT_NOTIFICATION_CHANNEL), RCC_SUCCESS);
   // Subscribing succeeds even without the right, so the right has to be checked when a record is
   // delivered.
   ASSERT_EQ(subscriberWithoutRight.subscribe(AUDIT_NOTIFICATION_CHANNEL), RCC_SUCCESS);

   WriteAuditLog(L"SECURITY", true, 0, L"console", 0, 0, L"Audited %ls", L"change");
   // Checked first because it waits for the record to arrive. Comparing the whole list also rules
   // out a second copy.
   EXPECT_EQ(auditor.codes(1), std::vector<uint16_t>{CMD_AUDIT_RECORD});
   EXPECT_TRUE(subscriberWithoutRight.codes(0).empty());
   EXPECT_TRUE(rightWithoutSubscription.codes(0).empty());
}

TEST_F(UpdateNotificationsTest, EachChangeReachesTheSessionsEntitledToIt)
{
   struct Case
   {
      const char *what;
      const wchar_t *channel; // null: none needed
      uint64_t rights;
      uint32_t userId;
      // Compared only when the change is delivered; in the other rows it just names the message
      // that must stay away.
      uint16_t code;
      std::function<void(const std::shared_ptr<Node> &)> change;
      bool delivered;
   };
   // The lambdas below hold this by reference, so it must live as long as the table.
   Action action(41, L"mail");
   // Most rows come in groups that differ in one condition. Events need both the right and the
   // channel, so they have three rows. Delivered rows with a null channel, such as those for
   // actions, policies and images, show changes that need no subscription.
   const Case cases[] = {
       {"an event with the event log right", L"Core.Events", SYSTEM_ACCESS_VIEW_EVENT_LOG, READER, CMD_EVENT_RECORD,
        [](const std::shared_ptr<Node> &) { Event event; EnumerateClientSessions([&](ClientSession *s) { s->onNewEvent(&event); }); }, true},
       {"an event without the event log right", L"Core.Events", 0, READER, CMD_EVENT_RECORD,
        [](const std::shared_ptr<Node> &) { Event event; EnumerateClientSessions([&](ClientSession *s) { s->onNewEvent(&event); }); }, false},
       {"an event not subscribed", nullptr, SYSTEM_ACCESS_VIEW_EVENT_LOG, READER, CMD_EVENT_RECORD,
        [](const std::shared_ptr<Node> &) { Event event; EnumerateClientSessions([&](ClientSession *s) { s->onNewEvent(&event); }); }, false},
       {"an action with the actions right", nullptr, SYSTEM_ACCESS_MANAGE_ACTIONS, READER, CMD_ACTION_DB_UPDATE,
        [&action](const std::shared_ptr<Node> &) { EnumerateClientSessions([&](ClientSession *s) { s->onActionDBUpdate(ACTION_MODIFIED, action); }); }, true},
       {"an action without a right", nullptr, SYSTEM_ACCESS_VIEW_EVENT_LOG, READER, CMD_ACTION_DB_UPDATE,
        [&action](const std::shared_ptr<Node> &) { EnumerateClientSessions([&](ClientSession *s) { s->onActionDBUpdate(ACTION_MODIFIED, action); }); }, false},
       {"a threshold of an object the user may modify", L"Core.DC.Thresholds", 0, READER, CMD_THRESHOLD_UPDATE,
        [](const std::shared_ptr<Node> &n) { NotifyClientsOnThresholdChange(n->getId(), 3, 4, nullptr, 0); }, true},
       {"a threshold not subscribed", nullptr, 0, READER, CMD_THRESHOLD_UPDATE,
        [](const std::shared_ptr<Node> &n) { NotifyClientsOnThresholdChange(n->getId(), 3, 4, nullptr, 0); }, false},
       {"a threshold of an object the user may not modify", L"Core.DC.Thresholds", 0, READER + 1, CMD_THRESHOLD_UPDATE,
        [](const std::shared_ptr<Node> &n) { NotifyClientsOnThresholdChange(n->getId(), 3, 4, nullptr, 0); }, false},
       {"an item status of an object whose item list is not open", nullptr, 0, READER, CMD_CHANGE_DCI_STATUS,
        [](const std::shared_ptr<Node> &n) { NotifyClientsOnDCIStatusChange(*n, 3, 1); }, false},
       {"a policy of a template the user may modify", nullptr, 0, READER, CMD_DELETE_POLICY,
        [](const std::shared_ptr<Node> &n) { NotifyClientsOnPolicyDelete(uuid::generate(), *n); }, true},
       {"a policy of a template the user may not modify", nullptr, 0, READER + 1, CMD_DELETE_POLICY,
        [](const std::shared_ptr<Node> &n) { NotifyClientsOnPolicyDelete(uuid::generate(), *n); }, false},
       {"a user database change subscribed", L"Core.UserDB", 0, READER, CMD_USER_DB_UPDATE,
        [](const std::shared_ptr<Node> &) { SendUserDBUpdate(USERDB_UPDATE_DELETED, 88, nullptr); }, true},
       {"a user database change not subscribed", nullptr, 0, READER, CMD_USER_DB_UPDATE,
        [](const std::shared_ptr<Node> &) { SendUserDBUpdate(USERDB_UPDATE_DELETED, 88, nullptr); }, false},
       {"a graph, of which none is stored", nullptr, 0, READER, CMD_GRAPH_UPDATE,
        [](const std::shared_ptr<Node> &) { NotifyClientsOnGraphUpdate(OVCPMessage(CMD_GRAPH_UPDATE, 0), 12); }, false},
       {"an image library change", nullptr, 0, READER, CMD_IMAGE_LIBRARY_UPDATE,
        [](const std::shared_ptr<Node> &) { uuid image = uuid::generate(); EnumerateClientSessions([&](ClientSession *s) { s->onLibraryImageChange(image, true); }); }, true},
       {"an image library change naming no entry", nullptr, 0, READER, CMD_IMAGE_LIBRARY_UPDATE,
        [](const std::shared_ptr<Node> &) { EnumerateClientSessions([](ClientSession *s) { s->onLibraryImageChange(uuid(), true); }); }, false},
       {"a message for a system right held", nullptr, SYSTEM_ACCESS_VIEW_EVENT_LOG, READER, CMD_NOTIFY,
        [](const std::shared_ptr<Node> &) { NotifyClientSessionsWithRights(OVCPMessage(CMD_NOTIFY, 0), SYSTEM_ACCESS_VIEW_EVENT_LOG, 0); }, true},
       {"a message for a system right not held", nullptr, SYSTEM_ACCESS_MANAGE_ACTIONS, READER, CMD_NOTIFY,
        [](const std::shared_ptr<Node> &) { NotifyClientSessionsWithRights(OVCPMessage(CMD_NOTIFY, 0), SYSTEM_ACCESS_VIEW_EVENT_LOG, 0); }, false},
   };
   for (const Case &c : cases)
   {
      // A new session for each row, unregistered at the end of the pass, so no subscription or
      // message carries over to the next.
      Follower follower(c.userId, c.rights);
      if (c.channel != nullptr)
         ASSERT_EQ(follower.subscribe(c.channel), RCC_SUCCESS);
      c.change(node);
      std::vector<uint16_t> codes = follower.codes(c.delivered ? 1 : 0);
      if (c.delivered)
      {
         // Stops here on a missing message, as the next line reads the first element.
         ASSERT_EQ(codes.size(), 1u) << c.what;
         EXPECT_EQ(codes[0], c.code) << c.what;
      }
      else
      {
         EXPECT_TRUE(codes.empty()) << c.what;
      }
   }
}

TEST_F(UpdateNotificationsTest, AThresholdNoticeCarriesItsStateAndInstanceOnlyWhenGiven)
{
   Follower follower(READER, 0);
   ASSERT_EQ(follower.subscribe(L"Core.DC.Thresholds"), RCC_SUCCESS);
   // The last argument is not sent as it stands: 4 arrives as state 1 here, and 1 arrives as state
   // 0 in the next call.
   NotifyClientsOnThresholdChange(node->getId(), 3, 4, nullptr, 4);
   NotifyClientsOnThresholdChange(node->getId(), 3, 4, L"eth0", 1);
   NotifyClientsOnThresholdChange(node->getId() + 1000, 3, 4, nullptr, 0);
   // Three notices were raised and two may arrive. They are then read in the order in which they
   // were raised.
   ASSERT_EQ(follower.codes(2).size(), 2u) << "nothing for an object that does not exist";
   auto sent = follower.sent();
   EXPECT_EQ(sent[0]->getFieldAsUInt16(VID_STATE), 1u);
   EXPECT_FALSE(sent[0]->isFieldExist(VID_INSTANCE));
   EXPECT_EQ(sent[1]->getFieldAsUInt16(VID_STATE), 0u);
   EXPECT_EQ(std::wstring(sent[1]->getFieldAsString(VID_INSTANCE, nullptr, 0)), L"eth0");
}

TEST_F(UpdateNotificationsTest, ABusinessServiceCheckReachesOnlyTheServicesReaders)
{
   auto service = Insert(std::make_shared<BusinessService>(L"shop"));
   // The service has its own access list, so READER's access to the node plays no part in who
   // hears of its checks.
   service->setUserAccess(READER, ACCESS_READ);
   Follower reader(READER, 0);
   Follower stranger(READER + 1, 0);
   BusinessServiceCheck check(service->getId(), BusinessServiceCheckType::OBJECT, node->getId(), 0, nullptr, 3);
   NotifyClientsOnBusinessServiceCheckUpdate(*service, check);
   NotifyClientsOnBusinessServiceCheckDelete(*service, check.getId());

   // Comparing the list in order also proves that the update is delivered before the deletion.
   ASSERT_EQ(reader.codes(2), (std::vector<uint16_t>{CMD_MODIFY_BUSINESS_SERVICE_CHECK, CMD_DELETE_BUSINESS_SERVICE_CHECK}));
   auto sent = reader.sent();
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_LIST_BASE), check.getId());
   EXPECT_EQ(sent[0]->getFieldAsInt16(VID_LIST_BASE + 1), static_cast<int16_t>(BusinessServiceCheckType::OBJECT));
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_LIST_BASE + 4), node->getId());
   EXPECT_EQ(sent[0]->getFieldAsInt32(VID_LIST_BASE + 5), 3);
   // The check was made with a null where its text would go, and the client reads this default.
   EXPECT_EQ(std::wstring(sent[0]->getFieldAsString(VID_LIST_BASE + 6, nullptr, 0)), L"Unnamed");
   EXPECT_FALSE(sent[0]->isFieldExist(VID_LIST_BASE + 7)) << "a check without a script sends none";
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_LIST_BASE + 9), service->getId()) << "an automatic check's prototype is its service";
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_LIST_BASE + 11), service->getId());
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_OBJECT_ID), service->getId());
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_CHECK_ID), check.getId());
   EXPECT_TRUE(stranger.codes(0).empty()) << "a user who may not read the service hears of none of its checks";
}

TEST_F(UpdateNotificationsTest, AUserDatabaseChangeCarriesTheRecordOnlyWhenNotDeleted)
{
   Follower follower(READER, 0);
   ASSERT_EQ(follower.subscribe(L"Core.UserDB"), RCC_SUCCESS);
   uint32_t id = 0;
   // Creating the user sends a notification by itself, which is why two messages are expected
   // below after a single explicit call.
   ASSERT_EQ(CreateNewUser(L"notified-user", false, &id), RCC_SUCCESS);
   // Only announces a deletion. The user still exists and is really removed at the end of the
   // test.
   SendUserDBUpdate(USERDB_UPDATE_DELETED, id, nullptr);
   ASSERT_EQ(follower.codes(2).size(), 2u);
   auto sent = follower.sent();
   EXPECT_EQ(sent[0]->getFieldAsUInt16(VID_UPDATE_TYPE), USERDB_UPDATE_CREATED);
   EXPECT_EQ(std::wstring(sent[0]->getFieldAsString(VID_USER_NAME, nullptr, 0)), L"notified-user");
   EXPECT_EQ(sent[1]->getFieldAsUInt16(VID_UPDATE_TYPE), USERDB_UPDATE_DELETED);
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_USER_ID), id);
   EXPECT_FALSE(sent[1]->isFieldExist(VID_USER_NAME));
   DeleteUserDatabaseObject(id);
}

TEST_F(UpdateNotificationsTest, StatisticsCountTheObjectsNodesAndSessions)
{
   Follower follower(READER, 0);
   follower.dispatch(new OVCPMessage(CMD_GET_SERVER_STATS, 4));
   ASSERT_TRUE(follower.waitForSent(1));
   auto reply = follower.sent()[0];
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // The counts are lower bounds: the fixture adds one node and the test one session, but others
   // may exist. Nodes are objects too, so the object count can never be the smaller one.
   EXPECT_GE(reply->getFieldAsUInt32(VID_NUM_NODES), 1u);
   EXPECT_GE(reply->getFieldAsUInt32(VID_NUM_OBJECTS), reply->getFieldAsUInt32(VID_NUM_NODES));
   EXPECT_GE(reply->getFieldAsUInt32(VID_NUM_SESSIONS), 1u);
   EXPECT_GT(reply->getFieldAsUInt32(VID_SERVER_PROCESS_WKSET), 0u);
   EXPECT_TRUE(reply->isFieldExist(VID_ALARMS_BY_SEVERITY));
   EXPECT_TRUE(reply->isFieldExist(VID_QSIZE_EVENT));
}

namespace
{
std::shared_ptr<OVCPMessage> Request(Follower &session, uint16_t code, const std::function<void(OVCPMessage &)> &fill)
{
   // Removes earlier replies and notifications, because the first message that arrives is taken as
   // the reply.
   session.clearSent();
   auto request = new OVCPMessage(code, 21);
   fill(*request);
   session.dispatch(request);
   // A dispatched request may be answered on another thread, so the reply has to be waited for. If
   // none comes, the test is marked as failed and an empty message is returned, which callers can
   // still read.
   EXPECT_TRUE(session.waitForSent(1));
   auto sent = session.sent();
   return sent.empty() ? std::make_shared<OVCPMessage>() : sent[0];
}

// Sends only a name and a source, never an id, so whether a script is created or replaced depends
// on the name alone.
std::shared_ptr<OVCPMessage> Store(Follower &session, const wchar_t *name, const char *source)
{
   return Request(session, CMD_UPDATE_SCRIPT,
                  [=](OVCPMessage &m)
                  {
                     m.setField(VID_NAME, name);
                     m.setFieldFromUtf8String(VID_SCRIPT_CODE, source);
                  });
}
} // namespace

TEST_F(UpdateNotificationsTest, ALibraryScriptIsCreatedRenamedAndDeletedWithTheRightOnly)
{
   Follower editor(READER, SYSTEM_ACCESS_MANAGE_SCRIPTS);
   Follower viewer(READER + 1, 0);
   EXPECT_EQ(Store(viewer, L"Lib::Created", "return 1;")->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   ASSERT_FALSE(viewer.audit().empty());
   EXPECT_EQ(viewer.audit().back().text, L"Access denied on creating library script Lib::Created");
   // Here the user has the right, so the refusal comes from the blanks in the name.
   EXPECT_EQ(Store(editor, L"not a name", "return 1;")->getFieldAsUInt32(VID_RCC), RCC_INVALID_SCRIPT_NAME);
   // A request without the source field is malformed, which is reported differently from a bad
   // name.
   EXPECT_EQ(Request(editor, CMD_UPDATE_SCRIPT, [](OVCPMessage &m) { m.setField(VID_NAME, L"Lib::NoSource"); })->getFieldAsUInt32(VID_RCC),
             RCC_INVALID_REQUEST);

   auto created = Store(editor, L"Lib::Created", "return 1;");
   ASSERT_EQ(created->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t id = created->getFieldAsUInt32(VID_SCRIPT_ID);
   EXPECT_NE(id, 0u);
   EXPECT_EQ(editor.audit().back().text, L"Library script Lib::Created [" + std::to_wstring(id) + L"] created");
   // The same name with a new source replaces the script in place: the id stays, and the audit
   // record keeps both the old and the new source.
   auto updated = Store(editor, L"Lib::Created", "return 2;");
   EXPECT_EQ(updated->getFieldAsUInt32(VID_SCRIPT_ID), id) << "found by its name";
   EXPECT_EQ(editor.audit().back().text, L"Library script Lib::Created [" + std::to_wstring(id) + L"] modified");
   EXPECT_EQ(editor.audit().back().oldValue, "return 1;");
   EXPECT_EQ(editor.audit().back().newValue, "return 2;");
   // The name differs from the existing one only in case. It neither updates that script nor
   // creates a second one beside it.
   EXPECT_EQ(Store(editor, L"LIB::CREATED", "return 3;")->getFieldAsUInt32(VID_RCC), RCC_INVALID_SCRIPT_NAME)
       << "another script holds the name in other letters";

   auto read = Request(editor, CMD_GET_SCRIPT, [id](OVCPMessage &m) { m.setField(VID_SCRIPT_ID, id); });
   EXPECT_FALSE(read->isFieldExist(VID_RCC)) << "a script found is sent without a result code";
   EXPECT_EQ(std::wstring(read->getFieldAsString(VID_SCRIPT_CODE, nullptr, 0)), L"return 2;");

   auto renamed = Request(editor, CMD_RENAME_SCRIPT,
                          [id](OVCPMessage &m)
                          {
                             m.setField(VID_SCRIPT_ID, id);
                             m.setField(VID_NAME, L"Lib::Renamed");
                          });
   EXPECT_EQ(renamed->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // The id now answers to the new name, and the old name resolves to 0, which stands for no
   // script.
   EXPECT_EQ(ResolveScriptName(L"Lib::Renamed"), id);
   EXPECT_EQ(ResolveScriptName(L"Lib::Created"), 0u);

   // No script has this id, yet the answer is a denial and not an invalid id, so a user without
   // the right cannot find out which ids exist. The audit record shows the missing name as
   // <unknown>.
   auto refused = Request(viewer, CMD_DELETE_SCRIPT, [](OVCPMessage &m) { m.setField(VID_SCRIPT_ID, 999999u); });
   EXPECT_EQ(refused->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(viewer.audit().back().text, L"Access denied on deleting library script <unknown> [999999]");
   auto deleted = Request(editor, CMD_DELETE_SCRIPT, [id](OVCPMessage &m) { m.setField(VID_SCRIPT_ID, id); });
   EXPECT_EQ(deleted->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(editor.audit().back().text, L"Library script [" + std::to_wstring(id) + L"] deleted");
   // The same request a second time finds nothing, which proves that the first one removed the
   // script.
   EXPECT_EQ(Request(editor, CMD_DELETE_SCRIPT, [id](OVCPMessage &m) { m.setField(VID_SCRIPT_ID, id); })->getFieldAsUInt32(VID_RCC),
             RCC_INVALID_SCRIPT_ID);
}

TEST_F(UpdateNotificationsTest, DependenciesFollowImportsOnceEachThroughACycle)
{
   Follower editor(READER, SYSTEM_ACCESS_MANAGE_SCRIPTS);
   // Stored before the script it imports exists; the id returned is used in the request below.
   uint32_t a = Store(editor, L"Dep::A", "import Dep::B; return 1;")->getFieldAsUInt32(VID_SCRIPT_ID);
   Store(editor, L"Dep::B", "import Dep::A; import Dep::C; return 2;");
   Store(editor, L"Dep::C", "return 3;");
   StringSet direct;
   // Given a call with arguments, only the script's name goes into the set: "Dep::C(1, 2)" gives
   // "Dep::C".
   AddScriptDependencies(&direct, L"Dep::C(1, 2)");
   EXPECT_EQ(direct.size(), 1);
   EXPECT_TRUE(direct.contains(L"Dep::C")) << "the call's arguments are cut off";

   auto reply = Request(editor, CMD_GET_SCRIPT_DEPENDENCIES,
                        [a](OVCPMessage &m)
                        {
                           // Two ids are sent, and the second belongs to no script and adds
                           // nothing. From Dep::A the search reaches Dep::B, which leads back to
                           // Dep::A, already listed, and on to Dep::C, so three names come back.
                           m.setField(VID_NUM_SCRIPTS, 2u);
                           m.setField(VID_LIST_BASE, static_cast<uint64_t>(a));
                           m.setField(VID_LIST_BASE + 1, static_cast<uint64_t>(987654));
                        });
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_SCRIPTS), 3u);
   // A set makes the check independent of the order. With three entries and three different names
   // found, none can be listed twice.
   StringSet names;
   for (uint32_t i = 0; i < 3; i++)
      names.add(reply->getFieldAsString(VID_LIST_BASE + i, nullptr, 0));
   EXPECT_TRUE(names.contains(L"Dep::A") && names.contains(L"Dep::B") && names.contains(L"Dep::C"));
   // The script library is not reset by the fixture, so the test removes its own scripts.
   for (const wchar_t *name : {L"Dep::A", L"Dep::B", L"Dep::C"})
      DeleteScript(ResolveScriptName(name));
}

// A change queued while the session's end is past its wait for pending
// work, and before the end unregisters it, still holds the session: it is
// deleted only once that change's batch ran.
TEST_F(UpdateNotificationsTest, ASessionThatEndsWhileAChangeIsQueuedIsDeletedOnlyAfterTheChangesBatch)
{
   // Never deleted here, because the session's end does that. Its pointer must not be used after
   // terminate, which is why the result is kept in a static member.
   auto session = new EndingFollower();
   // The change needs a thread of its own, as it blocks inside the session's getFlags until the
   // end lets it go.
   std::thread producer([session] { session->changeAsProducer(0x30000001); });
   // The end may start only when the producer is inside its first check; otherwise the two might
   // not overlap at all.
   session->waitUntilProducerHeld();
   // The end finds no pending work to wait for and writes its audit record, which releases the
   // producer. The producer then goes on with the old flags and queues its change while the
   // session is ending.
   ClientSession::terminate(session);
   producer.join();
   // The initial -1 would fail as well, so this also requires that the session has been deleted by
   // now.
   EXPECT_EQ(EndingFollower::s_pendingAtDeletion.load(), 0) << "deleted with a batch still queued";
}
