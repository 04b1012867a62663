// User support application notifications from clients over a real
// connection: the right and the read access on every target, the stored
// and listed notification with its audit record, recalls, which happen
// once and only for notifications with a start time, and target lists too
// long for their column refused.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-security-system-rights.h>

namespace
{
std::function<void(OVCPMessage &)> Notification(const std::vector<uint32_t> &targets, int64_t start, const wchar_t *text = L"reboot at 5")
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_LIST_BASE, text);
      msg.setFieldFromInt32Array(VID_LIST_BASE + 1, targets.size(), targets.data());
      msg.setField(VID_LIST_BASE + 2, static_cast<uint64_t>(start));
      msg.setField(VID_LIST_BASE + 3, static_cast<uint64_t>(start + 3600));
      msg.setField(VID_LIST_BASE + 4, static_cast<uint16_t>(1));
   };
}

std::function<void(OVCPMessage &)> Recall(uint32_t id)
{
   return [id](OVCPMessage &msg) { msg.setField(VID_OBJECT_ID, id); };
}
} // namespace

class UserAgentNotificationRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      for (const wchar_t *name : {L"first", L"second", L"third"})
         nodes.push_back(Insert(std::make_shared<Node>(name, Address(L"10.40.0.1"), 0)));
      userId = NewUser(L"support");
      nodes[0]->setUserAccess(userId, OBJECT_ACCESS_READ);
      nodes[2]->setUserAccess(userId, OBJECT_ACCESS_READ);
   }
   std::unique_ptr<OVCPMessage> list(LoggedInClient &c) { return c.request(CMD_GET_USER_AGENT_NOTIFICATION, 0); }

   std::vector<std::shared_ptr<Node>> nodes;
   uint32_t userId = 0;
};

TEST_F(UserAgentNotificationRequestTest, TheRightAndReadAccessOnEveryTargetAreNeeded)
{
   LoggedInClient &plain = connectAs(userId);
   struct
   {
      uint16_t code;
      const wchar_t *audit;
   } refused[] = {
       {CMD_GET_USER_AGENT_NOTIFICATION, L"Access denied getting user support application notifications"},
       {CMD_ADD_USER_AGENT_NOTIFICATION, L"Access denied on user support application notification creation"},
       {CMD_RECALL_USER_AGENT_NOTIFICATION, L"Access denied on user support application notification recall"},
   };
   for (const auto &r : refused)
   {
      AuditRecorder audit;
      EXPECT_EQ(plain.rcc(r.code, 0, Notification({nodes[0]->getId()}, 100)), RCC_ACCESS_DENIED) << r.code;
      ASSERT_NE(audit.last(), nullptr) << r.code;
      EXPECT_EQ(AuditRecorder::line(*audit.last()), L"[SYSCFG] failure user " + std::to_wstring(userId) + L": " + r.audit);
   }

   LoggedInClient &support = connectAs(userId, SYSTEM_ACCESS_USER_AGENT_NOTIFICATIONS);
   uint32_t countBefore = list(support)->getFieldAsUInt32(VID_UA_NOTIFICATION_COUNT);
   AuditRecorder audit;
   std::vector<uint32_t> targets = {nodes[0]->getId(), nodes[1]->getId(), nodes[2]->getId()};
   EXPECT_EQ(support.rcc(CMD_ADD_USER_AGENT_NOTIFICATION, 0, Notification(targets, 100)), RCC_ACCESS_DENIED);
   ASSERT_EQ(audit.records().size(), 1u) << audit.dump();
   EXPECT_EQ(audit.last()->getFieldAsUInt32(VID_OBJECT_ID), nodes[1]->getId()) << "the record names the refused object";
   EXPECT_EQ(support.rcc(CMD_ADD_USER_AGENT_NOTIFICATION, 0, Notification({nodes[0]->getId(), 999999}, 100)), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(list(support)->getFieldAsUInt32(VID_UA_NOTIFICATION_COUNT), countBefore) << "nothing was created";
}

TEST_F(UserAgentNotificationRequestTest, ANotificationIsStoredListedAuditedAndRecalledOnce)
{
   LoggedInClient &support = connectAs(userId, SYSTEM_ACCESS_USER_AGENT_NOTIFICATIONS);
   uint32_t countBefore = list(support)->getFieldAsUInt32(VID_UA_NOTIFICATION_COUNT);
   AuditRecorder audit;
   std::vector<uint32_t> targets = {nodes[0]->getId(), nodes[2]->getId()};
   EXPECT_EQ(support.rcc(CMD_ADD_USER_AGENT_NOTIFICATION, 0, Notification(targets, 1000, L"r\u00e9boot at 5")), RCC_SUCCESS);
   EXPECT_EQ(support.rcc(CMD_ADD_USER_AGENT_NOTIFICATION, 0, Notification(targets, 0)), RCC_SUCCESS);

   std::unique_ptr<OVCPMessage> reply = list(support);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_UA_NOTIFICATION_COUNT), countBefore + 2);
   uint32_t base = VID_LIST_BASE + 10 * countBefore;
   uint32_t id = reply->getFieldAsUInt32(base);
   uint32_t withoutStart = reply->getFieldAsUInt32(base + 10);
   wchar_t text[64];
   EXPECT_STREQ(reply->getFieldAsString(base + 1, text, 64), L"r\u00e9boot at 5");
   EXPECT_EQ(reply->getFieldAsInt64(base + 2), 1000);
   EXPECT_EQ(reply->getFieldAsInt64(base + 3), 4600);
   uint32_t listed[4] = {};
   ASSERT_EQ(reply->getFieldAsInt32Array(base + 5, 4, listed), 2u);
   EXPECT_EQ(listed[1], nodes[2]->getId());
   EXPECT_EQ(reply->getFieldAsUInt32(base + 8), userId);
   std::wstring stored = std::to_wstring(targets[0]) + L"," + std::to_wstring(targets[1]);
   EXPECT_TRUE(WaitUntil(
       [&] { return QueryValue((L"SELECT objects FROM user_agent_notifications WHERE id=" + std::to_wstring(id)).c_str()) == stored; }))
       << "stored by the distribution on the client pool";

   ASSERT_FALSE(audit.records().empty());
   std::shared_ptr<OVCPMessage> created = audit.records()[0];
   EXPECT_EQ(AuditRecorder::line(*created), L"[OBJECTS] success user " + std::to_wstring(userId) +
                                                L": User support application notification " + std::to_wstring(id) + L" created");
   EXPECT_EQ(created->getFieldAsUInt32(VID_OBJECT_ID), id);

   EXPECT_EQ(support.rcc(CMD_RECALL_USER_AGENT_NOTIFICATION, 0, Recall(id)), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"User support application notification " + std::to_wstring(id) + L" recalled")) << audit.dump();
   EXPECT_EQ(support.rcc(CMD_RECALL_USER_AGENT_NOTIFICATION, 0, Recall(id)), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(support.rcc(CMD_RECALL_USER_AGENT_NOTIFICATION, 0, Recall(withoutStart)), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(list(support)->getFieldAsUInt32(base + 6), 1u) << "listed as recalled";
   EXPECT_TRUE(WaitUntil(
       [&] { return QueryValue((L"SELECT recall FROM user_agent_notifications WHERE id=" + std::to_wstring(id)).c_str()) == L"1"; }));
}

TEST_F(UserAgentNotificationRequestTest, ATargetListThatDoesNotFitItsColumnIsRefused)
{
   LoggedInClient &support = connectAs(userId, SYSTEM_ACCESS_USER_AGENT_NOTIFICATIONS);
   uint32_t countBefore = list(support)->getFieldAsUInt32(VID_UA_NOTIFICATION_COUNT);
   std::vector<uint32_t> targets(100, 4000000000u); // 1099 characters
   EXPECT_EQ(support.rcc(CMD_ADD_USER_AGENT_NOTIFICATION, 0, Notification(targets, 100)), RCC_INVALID_ARGUMENT);
   EXPECT_EQ(list(support)->getFieldAsUInt32(VID_UA_NOTIFICATION_COUNT), countBefore) << "nothing was created";
}
