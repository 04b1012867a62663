// Deleting objects and decommissioning nodes: the deletion runs one at a
// time, is answered once its rows are gone (or with the database's failure),
// and its audit record tells what really happened; the refusals in their
// order; the item option of templates decided once.
#include "object-request-fixture.h"
#include "audit-recorder.h"
#include "refused-writes.h"

#include <ovcore-classes-roots.h>
#include <ovcore-classes-template.h>
#include <ovcore-classes-zone.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-objects-immediate-save.h>
#include <ovcore-objects-status.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
// The filler captures the flag by value, so it can sit in a table of cases and run later. Sending
// false is not the same as sending no field: without the field a template's items are removed.
std::function<void(OVCPMessage &)> RemoveDCI(bool remove)
{
   return [remove](OVCPMessage &msg) { msg.setField(VID_REMOVE_DCI, remove); };
}

// Holds the deletions queued after it until released.
class DeletionQueueGate
{
 public:
   // The gate occupies the serialized queue named "DeleteObject". Tasks with one key run one after
   // another, so a task blocked on the future holds back whatever is queued later under that key.
   // Tasks under another key would pass it by, and so would deletions queued before the gate was
   // built.
   DeletionQueueGate()
   {
      // A shared_future can be copied into the lambda, so the waiting task keeps its own handle on
      // the shared state and does not reach into the gate object.
      std::shared_future<void> opened = m_open.get_future().share();
      ThreadPoolExecuteSerialized(g_clientThreadPool, L"DeleteObject", [opened]() { opened.wait(); });
   }
   // Opening here releases the queue at the end of a scope, and also when a failed ASSERT leaves
   // the test early; otherwise a pool thread would stay blocked.
   ~DeletionQueueGate() { open(); }
   void open()
   {
      // A second set_value would throw std::future_error. The flag lets a test call open() itself
      // and still have the destructor run. It is a plain bool, so open() belongs to the thread
      // that owns the gate.
      if (!m_opened)
         m_open.set_value();
      m_opened = true;
   }

 private:
   std::promise<void> m_open;
   bool m_opened = false;
};

// What another connection finds committed of the object.
std::wstring StoredRows(const NetObj &object)
{
   // The count comes back as text, so the tests compare it with L"1" for a saved object and L"0"
   // for one whose row is gone.
   return QueryCommittedValue((L"SELECT COUNT(*) FROM object_properties WHERE object_id=" + std::to_wstring(object.getId())).c_str());
}

// Polls about every 5 ms for up to 10 seconds, because the queued deletions run on pool threads.
// The condition is tested before the clock, so one that already holds returns without sleeping.
bool WaitFor(const std::function<bool()> &condition)
{
   auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
   while (!condition())
   {
      if (std::chrono::steady_clock::now() > limit)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   }
   return true;
}
} // namespace

class ObjectDeletionRequestTest : public ObjectRequestTest
{
 protected:
   AuditRecorder records;

   // User 0 is the system user, as whom the fixture's own session acts. A node named doomed gives
   // "[OBJECTS] success user 0: Object doomed deleted".
   std::wstring deletedLine(const NetObj &object) { return L"[OBJECTS] success user 0: Object " + std::wstring(object.getName()) + L" deleted"; }

   // Dispatched without waiting: the queued deletion sends the reply.
   void requestDeletion(const NetObj &object, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      auto msg = new OVCPMessage(CMD_DELETE_OBJECT, 3);
      msg->setField(VID_OBJECT_ID, object.getId());
      // An empty std::function throws when called, so the default nullptr has to be skipped; it
      // stands for a request that carries nothing but the object id.
      if (fill)
         fill(*msg);
      session.dispatch(msg);
   }

   // The result codes of the first count replies, once they all came.
   std::vector<uint32_t> replies(size_t count)
   {
      // A timeout is recorded without ending the test; the shorter vector then fails the caller's
      // comparison too. The loop below copies everything sent so far, so a surplus reply also
      // breaks that comparison. Call clearSent() before the request, or older messages are
      // counted.
      EXPECT_TRUE(WaitFor([&] { return session.sent().size() >= count; })) << session.sent().size() << " replies";
      std::vector<uint32_t> codes;
      for (const std::shared_ptr<OVCPMessage> &reply : session.sent())
         codes.push_back(reply->getFieldAsUInt32(VID_RCC));
      return codes;
   }
};

TEST_F(ObjectDeletionRequestTest, TheReplyWaitsUntilTheDeletionRanAndIsAudited)
{
   auto node = Insert(std::make_shared<Node>(L"doomed", Address(L"10.30.0.1"), 0));
   // The row must be in the database first, or the count of 0 at the end would prove nothing.
   ASSERT_TRUE(SaveObjectWithRelativesNow(node));
   ASSERT_EQ(StoredRows(*node), L"1");
   DeletionQueueGate gate;
   session.clearSent();
   requestDeletion(*node);
   EXPECT_TRUE(session.sent().empty()) << "no reply while the deletion waits";
   EXPECT_FALSE(node->isDeleteInitiated()) << "queued, not run";
   EXPECT_FALSE(records.contains(L"deleted")) << "nothing audited before the deletion ran";

   gate.open();
   // Waiting for the reply is what makes the checks below valid: the deletion has run, its record
   // is written and its row is gone before the reply is sent.
   EXPECT_EQ(replies(1), std::vector<uint32_t>{RCC_SUCCESS});
   EXPECT_TRUE(node->isDeleted());
   EXPECT_TRUE(records.contains(deletedLine(*node))) << records.dump();
   EXPECT_EQ(StoredRows(*node), L"0");
}

TEST_F(ObjectDeletionRequestTest, ADeletionThatCannotTakePlaceIsAuditedAsFailure)
{
   auto node = Insert(std::make_shared<Node>(L"twice", Address(L"10.30.0.2"), 0));
   session.clearSent();
   {
      // The request is queued behind the gate, the object is deleted directly, and the closing
      // brace then releases the queued deletion, which finds its work already done. The reply
      // reports on the rows, the audit record on whether this deletion did the work.
      DeletionQueueGate gate;
      requestDeletion(*node);
      node->deleteObject(); // someone else got there first
   }
   EXPECT_EQ(replies(1), std::vector<uint32_t>{RCC_SUCCESS}) << "the rows are gone all the same";
   EXPECT_TRUE(records.contains(L"[OBJECTS] failure user 0: Object twice not deleted")) << records.dump();
   EXPECT_FALSE(records.contains(deletedLine(*node)));
}

TEST_F(ObjectDeletionRequestTest, ADeletionWhoseRowsTheDatabaseKeepsAnswersItsFailure)
{
   auto node = Insert(std::make_shared<Node>(L"kept rows", Address(L"10.30.0.4"), 0));
   ASSERT_TRUE(SaveObjectWithRelativesNow(node));
   session.clearSent();
   {
      // The replies are awaited inside this scope because the refusal has to be in force while the
      // pool thread deletes; leaving earlier could let the deletion succeed.
      RefusedDeletion refused(L"object_properties");
      requestDeletion(*node);
      EXPECT_EQ(replies(1), std::vector<uint32_t>{RCC_DB_FAILURE});
   }
   EXPECT_EQ(StoredRows(*node), L"1");
   EXPECT_EQ(FindObjectById(node->getId()), node) << "indexed until its rows are gone";
}

TEST_F(ObjectDeletionRequestTest, RefusalsQueueNothing)
{
   auto user = userSession();
   auto zone = Insert(std::make_shared<Zone>(31, L"full"));
   auto subnet = Insert(std::make_shared<Subnet>(L"inside", Address(L"10.31.0.0", 24), 31));
   // The link makes the subnet a child of the zone, which is what makes the zone count as not
   // empty.
   NetObj::linkObjects(zone, subnet);
   auto guarded = Insert(std::make_shared<Node>(L"guarded", Address(L"10.30.0.3"), 0));
   // Read and modify rights are granted, but no right to delete, so the denial below shows that
   // modify access is not enough.
   guarded->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);

   EXPECT_EQ(request(CMD_DELETE_OBJECT, 999999)->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(request(CMD_DELETE_OBJECT, g_entireNetwork->getId())->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_TRUE(records.contains(L"[OBJECTS] failure user 0: Access denied on delete object")) << "even the system user";
   EXPECT_EQ(request(*user, CMD_DELETE_OBJECT, guarded->getId())->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_TRUE(records.contains(L"failure user " + std::to_wstring(user->getUserId()) + L": Access denied on delete object guarded"));
   size_t audited = records.records().size();
   EXPECT_EQ(request(CMD_DELETE_OBJECT, zone->getId())->getFieldAsUInt32(VID_RCC), RCC_ZONE_NOT_EMPTY);
   EXPECT_EQ(records.records().size(), audited) << "no record for a zone that is not empty";

   ThreadPoolExecuteSerialized(g_clientThreadPool, L"DeleteObject", [] {});
   std::promise<void> drained;
   // This task shares the deletions' key, so it runs after any deletion the requests above had
   // queued. Once it has signalled, an untouched object proves that nothing was queued, rather
   // than that nothing has run yet.
   ThreadPoolExecuteSerialized(g_clientThreadPool, L"DeleteObject", [&drained] { drained.set_value(); });
   ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
   EXPECT_FALSE(zone->isDeleteInitiated());
   EXPECT_FALSE(guarded->isDeleteInitiated());
}

TEST_F(ObjectDeletionRequestTest, TheFirstRequestDecidesWhetherATemplateTakesItsItems)
{
   struct Case
   {
      const char *what;
      std::vector<std::function<void(OVCPMessage &)>> requests;
      bool removesItems;
   };
   const Case cases[] = {
       {"without the field: yes", {nullptr}, true},
       {"false, then true: the first stays", {RemoveDCI(false), RemoveDCI(true)}, false},
       {"true, then false", {RemoveDCI(true), RemoveDCI(false)}, true},
   };
   for (const Case &c : cases)
   {
      // Each case needs a fresh template, because the first request settles the option on the
      // object itself.
      auto tmpl = Insert(std::make_shared<Template>(L"template"));
      session.clearSent();
      {
         // The gate keeps the first deletion from running before the second request arrives.
         // Reading the option while it is closed shows that the choice is made when the request
         // comes in, not when the deletion runs.
         DeletionQueueGate gate;
         for (const auto &fill : c.requests)
            requestDeletion(*tmpl, fill);
         EXPECT_EQ(tmpl->deletionRemovesItems(), c.removesItems) << c.what;
      }
      // Every request gets its own reply: two requests give two successes, although the second
      // deletion finds the template already deleted.
      EXPECT_EQ(replies(c.requests.size()), std::vector<uint32_t>(c.requests.size(), RCC_SUCCESS)) << c.what;
   }
}

TEST_F(ObjectDeletionRequestTest, DecommissioningANode)
{
   auto user = userSession();
   auto node = Insert(std::make_shared<Node>(L"retired", Address(L"10.30.0.4"), 0));
   auto other = Insert(std::make_shared<Node>(L"kept", Address(L"10.30.0.5"), 0));
   auto tmpl = Insert(std::make_shared<Template>(L"not-a-node"));
   auto at = [](int64_t time, bool clear) {
      return [time, clear](OVCPMessage &msg) {
         msg.setField(VID_DECOMMISSION_TIME, time);
         msg.setField(VID_CLEAR_IP_ADDRESSES, clear);
      };
   };
   const int64_t expiration = 2000000000;

   EXPECT_EQ(request(CMD_DECOMMISSION_NODE, 999999, at(expiration, false))->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(request(CMD_DECOMMISSION_NODE, g_entireNetwork->getId(), at(expiration, false))->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   // This check has to come before the next request, whose denial does write a record.
   EXPECT_TRUE(records.records().empty()) << "a built-in object is refused without a record";
   EXPECT_EQ(request(*user, CMD_DECOMMISSION_NODE, other->getId(), at(expiration, false))->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_TRUE(records.contains(L"Access denied on decommission node kept"));
   EXPECT_EQ(request(CMD_DECOMMISSION_NODE, tmpl->getId(), at(expiration, false))->getFieldAsUInt32(VID_RCC), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(request(CMD_DECOMMISSION_NODE, node->getId(), at(0, false))->getFieldAsUInt32(VID_RCC), RCC_INVALID_ARGUMENT);
   EXPECT_EQ(node->getDecommissionTime(), 0);
   // Successful decommissioning is read from the session's own audit, which is still empty after
   // the five refusals; the entry counted below is therefore the one from the accepted request.
   EXPECT_TRUE(session.audit().empty());

   EXPECT_EQ(request(CMD_DECOMMISSION_NODE, node->getId(), at(expiration, true))->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(node->getDecommissionTime(), expiration);
   EXPECT_EQ(node->getStatus(), STATUS_UNMANAGED);
   EXPECT_FALSE(node->getPrimaryIpAddress().isValid());
   ASSERT_EQ(session.audit().size(), 1u);
   EXPECT_EQ(session.audit()[0].text, L"Node retired decommissioned, expiration time 2000000000, clear IP addresses: yes");
   EXPECT_EQ(other->getDecommissionTime(), 0);
}
