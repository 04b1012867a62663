// Server action requests over a real connection: the list for either
// right and closed by action 0, creation heard by another editor, a taken
// name, changes, and deletion refused while a policy rule runs the action.
#include "object-session-fixture.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-policy.h>
#include <ovcore-events-rule.h>
#include <ovcore-events.h>
#include <ovcore-security-system-rights.h>

#include <ovarray.h>

namespace
{
std::function<void(OVCPMessage &)> Named(const wchar_t *name)
{
   return [name](OVCPMessage &msg) { msg.setField(VID_ACTION_NAME, name); };
}

std::function<void(OVCPMessage &)> WithAction(uint32_t actionId)
{
   return [actionId](OVCPMessage &msg) { msg.setField(VID_ACTION_ID, actionId); };
}

// The main chain with one rule that runs the action.
void UseInPolicy(uint32_t actionId)
{
   OVCPMessage msg;
   msg.setField(VID_GUID, uuid::generate());
   msg.setField(VID_COMMENTS, L"runs the action");
   msg.setField(VID_NUM_ACTIONS, 1u);
   msg.setField(VID_LIST_BASE_5, actionId);
   msg.setField(VID_LIST_BASE_5 + 5, static_cast<uint16_t>(0));
   SharedObjectArray<EPRule> rules;
   rules.add(std::make_shared<EPRule>(msg, L""));
   uint32_t version = 0;
   ASSERT_EQ(GetEventProcessingPolicy()->replaceAllRules(0, rules, false, 0, uuid(), L"test", &version),
             static_cast<uint32_t>(RCC_SUCCESS));
}
} // namespace

class ActionRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      ASSERT_TRUE(InitActions());
      ASSERT_TRUE(InitEventSubsystem());
   }
   void TearDown() override
   {
      ShutdownEventSubsystem();
      ShutdownActions();
      ClearTables({L"event_policy", L"policy_action_list", L"actions"});
      ObjectSessionTest::TearDown();
   }

   // The new action's id, 0 when the reply has none.
   static uint32_t Create(LoggedInClient &client, const wchar_t *name, uint32_t *rcc)
   {
      std::unique_ptr<OVCPMessage> reply = client.request(CMD_CREATE_ACTION, 0, Named(name));
      *rcc = (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
      return ((reply != nullptr) && reply->isFieldExist(VID_ACTION_ID)) ? reply->getFieldAsUInt32(VID_ACTION_ID) : 0;
   }

   // The listed actions' ids, the closing 0 last; empty when refused.
   static std::vector<uint32_t> List(LoggedInClient &client)
   {
      OVCPMessage msg(CMD_GET_ACTIONS, client.client.newRequestId());
      if (!client.client.send(msg))
         return {};
      std::unique_ptr<OVCPMessage> first = client.client.waitForReply(msg.getId());
      if ((first == nullptr) || (first->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS))
         return {};
      std::vector<uint32_t> ids;
      for (const std::unique_ptr<OVCPMessage> &data :
           StreamUntil(client.client, msg.getId(), [](const OVCPMessage &m) { return m.getFieldAsUInt32(VID_ACTION_ID) == 0; }))
      {
         EXPECT_EQ(data->getCode(), CMD_ACTION_DATA);
         ids.push_back(data->getFieldAsUInt32(VID_ACTION_ID));
      }
      return ids;
   }
};

TEST_F(ActionRequestTest, ThePolicyEditorListsAndTheManagerChanges)
{
   LoggedInClient &editor = connectAs(NewUser(L"editor"), SYSTEM_ACCESS_EPP);
   LoggedInClient &manager = connectAs(NewUser(L"manager"), SYSTEM_ACCESS_MANAGE_ACTIONS);
   LoggedInClient &nobody = connectAs(NewUser(L"nobody"));

   EXPECT_EQ(List(editor), std::vector<uint32_t>({0})) << "an empty list is closed too";
   uint32_t rcc = 0;
   EXPECT_EQ(Create(editor, L"page the admin", &rcc), 0u);
   EXPECT_EQ(rcc, RCC_ACCESS_DENIED);
   uint32_t actionId = Create(manager, L"page the admin", &rcc);
   ASSERT_EQ(rcc, RCC_SUCCESS);
   ASSERT_NE(actionId, 0u);
   EXPECT_EQ(Create(manager, L"Page The Admin", &rcc), 0u) << "no id for a taken name";
   EXPECT_EQ(rcc, RCC_OBJECT_ALREADY_EXISTS);

   std::unique_ptr<OVCPMessage> notice = editor.client.waitForUnsolicited(CMD_ACTION_DB_UPDATE, 5000);
   ASSERT_NE(notice, nullptr) << "the editor hears of the new action";
   EXPECT_EQ(notice->getFieldAsUInt32(VID_NOTIFICATION_CODE), static_cast<uint32_t>(ACTION_CREATED));
   EXPECT_EQ(notice->getFieldAsUInt32(VID_ACTION_ID), actionId);
   EXPECT_EQ(List(editor), std::vector<uint32_t>({actionId, 0}));
   EXPECT_EQ(List(manager), std::vector<uint32_t>({actionId, 0}));
   EXPECT_TRUE(List(nobody).empty());
   EXPECT_EQ(nobody.rcc(CMD_GET_ACTIONS, 0), RCC_ACCESS_DENIED);

   auto renamed = [actionId](OVCPMessage &msg)
   {
      msg.setField(VID_ACTION_ID, actionId);
      msg.setField(VID_ACTION_NAME, L"page the oncall");
   };
   EXPECT_EQ(editor.rcc(CMD_UPDATE_ACTION, 0, renamed), RCC_ACCESS_DENIED);
   EXPECT_EQ(GetActionName(actionId), String(L"page the admin"));
   EXPECT_EQ(manager.rcc(CMD_UPDATE_ACTION, 0, renamed), RCC_SUCCESS);
   EXPECT_EQ(GetActionName(actionId), String(L"page the oncall"));
   EXPECT_EQ(manager.rcc(CMD_UPDATE_ACTION, 0, WithAction(999999)), RCC_INVALID_ACTION_ID);
}

TEST_F(ActionRequestTest, AnActionARuleRunsIsNotDeleted)
{
   LoggedInClient &manager = connectAs(NewUser(L"manager"), SYSTEM_ACCESS_MANAGE_ACTIONS);
   LoggedInClient &editor = connectAs(NewUser(L"editor"), SYSTEM_ACCESS_EPP);
   uint32_t rcc = 0;
   uint32_t used = Create(manager, L"used", &rcc);
   uint32_t unused = Create(manager, L"unused", &rcc);
   UseInPolicy(used);

   EXPECT_EQ(manager.rcc(CMD_DELETE_ACTION, 0, WithAction(used)), RCC_ACTION_IN_USE);
   EXPECT_TRUE(IsValidActionId(used));
   EXPECT_EQ(editor.rcc(CMD_DELETE_ACTION, 0, WithAction(unused)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(IsValidActionId(unused));
   EXPECT_EQ(manager.rcc(CMD_DELETE_ACTION, 0, WithAction(unused)), RCC_SUCCESS);
   EXPECT_FALSE(IsValidActionId(unused));
   EXPECT_EQ(manager.rcc(CMD_DELETE_ACTION, 0, WithAction(unused)), RCC_INVALID_ACTION_ID);
}
