// AI messages: the model's two functions (types, expiry defaults, the
// title cut), approval once and its task, a request made in a chat without
// a user reaching the object's responsible users, deletion rights and the
// updates sessions are told, and what a restart and the cleanup keep.
#include "ai-agent-world.h"
#include "core-db-environment.h"

#include <ovcore-ai-messages.h>
#include <ovcore-ai-tasks.h>
#include <ovcore-ai.h>
#include <ovcore-classes-container.h>
#include <ovcore-objects-insert.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// Each call of the update sink in order, as message id and whether the message is new. It lives
// outside the fixture because RecordUpdate, which fills it, is a plain function with no test
// object at hand.
std::vector<std::pair<uint32_t, bool>> s_updates;

// Stands in for the code that tells sessions of a change. It gets no more than the id and the
// flag; what a given user may see is worked out separately by BuildAIMessageUpdate.
void RecordUpdate(uint32_t id, bool isNew)
{
   s_updates.emplace_back(id, isNew);
}

// Tests here share the world's users but no messages or tasks. The helpers go through the model's
// functions wherever possible, so a message is made the way the model makes it.
class AIMessageTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      GetAIAgentWorld();
      ClearTables({L"ai_messages", L"ai_message_recipients", L"ai_tasks"});
      // Runs after the tables are emptied, because it loads the messages from them and would
      // otherwise bring back those of the previous test.
      InitAIMessageManager();
      SetAIMessageUpdateSink(RecordUpdate);
      // Cleared last, so a test that counts updates sees only its own.
      s_updates.clear();
   }

   // Reads the id out of a function's JSON answer. A refusal is plain text such as "Error: ...",
   // which does not parse; the JSON calls accept the resulting null, the id becomes 0, and the
   // expectation fails showing the text.
   static uint32_t Created(const std::string &result)
   {
      json_t *json = json_loads(result.c_str(), 0, nullptr);
      uint32_t id = json_is_true(json_object_get(json, "success"))
                        ? static_cast<uint32_t>(json_integer_value(json_object_get(json, "messageId")))
                        : 0;
      json_decref(json);
      EXPECT_NE(id, 0u) << result;
      return id;
   }
   // The literal is left open so that further members fit before the closing brace. Anything
   // passed in extra must therefore begin with a comma, as in , "relatedObjectId": 5.
   static uint32_t Request(uint32_t userId, const std::string &extra = "")
   {
      return Created(CallAIFunctionAs(
          "create-approval-request",
          (R"({"title": "Restart core-1", "text": "Restarts the service", "taskPrompt": "Restart it")" + extra + "}").c_str(), userId));
   }
   // Makes RCC constants unsigned, like the results they are compared with.
   static uint32_t U(uint32_t value) { return value; }
};

TEST_F(AIMessageTest, FunctionsGiveTypesExpiryDefaultsAndCutTitles)
{
   uint32_t plain = GetAIAgentWorld().plainUser;
   // The type is matched without regard to case, so "ALERT" works. The unknown type "memo" in the
   // next call is not refused but becomes an informational message.
   uint32_t alert = Created(CallAIFunctionAs("create-ai-message", R"({"title": "Disk", "text": "Full", "type": "ALERT"})", plain));
   uint32_t note = Created(CallAIFunctionAs(
       "create-ai-message", ("{\"title\": \"" + std::string(300, 'T') + R"(", "text": "x", "type": "memo"})").c_str(), plain));
   uint32_t request = Request(plain);
   EXPECT_EQ(GetAIMessage(alert)->getType(), AI_MESSAGE_ALERT);
   EXPECT_EQ(GetAIMessage(note)->getType(), AI_MESSAGE_INFORMATIONAL);
   EXPECT_EQ(GetAIMessage(note)->getTitle().size(), 255u);
   // The defaults are in minutes and the times in seconds: 10080 minutes are seven days for a
   // message, 1440 minutes are one day for an approval request.
   EXPECT_EQ(GetAIMessage(alert)->getExpirationTime() - GetAIMessage(alert)->getCreationTime(), 10080 * 60);
   EXPECT_EQ(GetAIMessage(request)->getExpirationTime() - GetAIMessage(request)->getCreationTime(), 1440 * 60);
   // The prompt is kept as task data until someone approves. The object id is 0 because this
   // request names no related object.
   EXPECT_EQ(GetAIMessage(request)->getSpawnTaskData(), LR"({"taskType":"ai_chat","userPrompt":"Restart it","contextObjectId":0})");
   EXPECT_EQ(CallAIFunctionAs("create-ai-message", R"({"title": "Disk"})", plain), "Error: message text must be provided");
   EXPECT_EQ(CallAIFunctionAs("create-approval-request", R"({"title": "A", "text": "B"})", plain), "Error: task prompt must be provided");
   // The two refused calls left no message behind, and each of the three created ones was reported
   // once.
   EXPECT_EQ(GetAIMessagesForUser(plain).size(), 3u);
   EXPECT_EQ(s_updates.size(), 3u);
}

TEST_F(AIMessageTest, RequestIsDecidedOnceAndStartsATaskOfTheApprover)
{
   uint32_t plain = GetAIAgentWorld().plainUser;
   uint32_t note = Created(CallAIFunctionAs("create-ai-message", R"({"title": "Disk", "text": "Full"})", plain));
   uint32_t request = Request(plain);
   uint32_t taskId = 99;
   // A plain message has nothing to approve, so even its recipient gets an incompatible operation
   // rather than a denial.
   EXPECT_EQ(ApproveAIMessage(note, plain, &taskId), U(RCC_INCOMPATIBLE_OPERATION));
   // The manager's rights do not help here: deciding a request is left to its recipients. The
   // request stays open, as the next call shows.
   EXPECT_EQ(ApproveAIMessage(request, GetAIAgentWorld().manager, &taskId), U(RCC_ACCESS_DENIED)) << "no recipient";
   EXPECT_EQ(ApproveAIMessage(request, plain, &taskId), U(RCC_SUCCESS));
   std::shared_ptr<AITask> task = FindAITask(taskId);
   ASSERT_NE(task, nullptr);
   EXPECT_EQ(task->userId, plain);
   EXPECT_EQ(task->description, L"Approved: Restart core-1");
   EXPECT_EQ(task->prompt, "Restart it");
   // Clears the task away. The second approval is still refused afterwards, so it is the message's
   // own state that blocks it and not a task that exists.
   EXPECT_EQ(DeleteAITask(taskId, plain), U(RCC_SUCCESS));
   EXPECT_EQ(ApproveAIMessage(request, plain, &taskId), U(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_EQ(RejectAIMessage(request, plain), U(RCC_INCOMPATIBLE_OPERATION));

   // Created directly, because the model's function does not take a request without a prompt.
   // Approval succeeds but starts no task and sets the id to 0; the variable still held the
   // earlier task's id, so the 0 must come from this call.
   uint32_t empty = CreateAIMessage(AI_MESSAGE_APPROVAL_REQUEST, L"Empty", L"x", plain, 0, 0, nullptr, LR"({"userPrompt": ""})", 60, false);
   EXPECT_EQ(ApproveAIMessage(empty, plain, &taskId), U(RCC_SUCCESS));
   EXPECT_EQ(taskId, 0u);
}

TEST_F(AIMessageTest, RequestWithoutAUserReachesTheResponsibleUsers)
{
   AIAgentWorld &world = GetAIAgentWorld();
   auto switchObject = std::make_shared<Container>(L"messages-responsible");
   NetObjInsert(switchObject, true, false);
   // A request made for user 0 has no user of its own to go to, so the object's responsible users
   // become its recipients.
   switchObject->updateResponsibleUser(world.plainUser, L"", nullptr);
   // The object id is given as a string here and as a number in the later request; both forms are
   // accepted.
   uint32_t request = Request(0, ", \"relatedObjectId\": \"" + std::to_string(switchObject->getId()) + "\"");
   ASSERT_EQ(GetAIMessagesForUser(world.plainUser).size(), 1u);
   // The recipient does not become the initiator, which stays 0. The deletion rights rest on this
   // difference.
   EXPECT_TRUE(GetAIMessage(request)->isInitiator(0));
   EXPECT_FALSE(GetAIMessage(request)->isInitiator(world.plainUser));
   uint32_t taskId = 0;
   EXPECT_EQ(ApproveAIMessage(request, world.plainUser, &taskId), U(RCC_SUCCESS));
   ASSERT_NE(FindAITask(taskId), nullptr);
   // The task runs as the user who approved it, since the request itself came from no user.
   EXPECT_EQ(FindAITask(taskId)->userId, world.plainUser);
   EXPECT_EQ(DeleteAITask(taskId, world.plainUser), U(RCC_SUCCESS));

   // The same object, but now a user is behind the request, so the responsible users are left out.
   uint32_t byUser = Request(world.manager, ", \"relatedObjectId\": " + std::to_string(switchObject->getId()));
   EXPECT_FALSE(GetAIMessage(byUser)->isRecipient(world.plainUser)) << "a user's own request stays the user's";
}

TEST_F(AIMessageTest, DeletionRightsAndTheUpdatesSessionsAreTold)
{
   AIAgentWorld &world = GetAIAgentWorld();
   auto shared = std::make_shared<Container>(L"messages-shared");
   NetObjInsert(shared, true, false);
   shared->updateResponsibleUser(world.plainUser, L"", nullptr);
   uint32_t request = Request(0, ", \"relatedObjectId\": " + std::to_string(shared->getId()));
   OVCPMessage update(CMD_AI_MESSAGE_UPDATE, 0);
   // The update is built for one user at a time, and false means there is nothing to send to that
   // user.
   EXPECT_FALSE(BuildAIMessageUpdate(request, false, world.manager, &update)) << "not a recipient";
   ASSERT_TRUE(BuildAIMessageUpdate(request, false, world.plainUser, &update));
   EXPECT_EQ(update.getFieldAsInt16(VID_IS_DELETED), 0);
   EXPECT_EQ(update.getFieldAsUInt32(VID_LIST_BASE), request);

   // Being a recipient is enough to approve or reject but not to delete. The manager, neither
   // recipient nor initiator, may delete through a right of its own.
   EXPECT_EQ(DeleteAIMessage(request, world.plainUser), U(RCC_ACCESS_DENIED)) << "a recipient, not the initiator";
   EXPECT_EQ(DeleteAIMessage(request, world.manager), U(RCC_SUCCESS)) << "the deletion right";
   EXPECT_EQ(DeleteAIMessage(request, world.manager), U(RCC_INVALID_AI_MESSAGE_ID));
   // A fresh message, since the earlier one already carries VID_LIST_BASE and the check for its
   // absence would fail.
   OVCPMessage gone(CMD_AI_MESSAGE_UPDATE, 0);
   ASSERT_TRUE(BuildAIMessageUpdate(request, false, world.manager, &gone)) << "everyone hears of a deletion";
   EXPECT_EQ(gone.getFieldAsInt16(VID_IS_DELETED), 1);
   EXPECT_FALSE(gone.isFieldExist(VID_LIST_BASE));
   ASSERT_FALSE(s_updates.empty());
   // A deletion goes through the same sink as a change, with the flag false. BuildAIMessageUpdate
   // tells the two apart by finding that the message is gone.
   EXPECT_EQ(s_updates.back(), std::make_pair(request, false));
}

TEST_F(AIMessageTest, RestartKeepsReadTimesAndDecisionsAndCleanupRemovesExpired)
{
   uint32_t plain = GetAIAgentWorld().plainUser;
   uint32_t note = Created(CallAIFunctionAs("create-ai-message", R"({"title": "Disk", "text": "Full"})", plain));
   uint32_t request = Request(plain);
   EXPECT_EQ(MarkAIMessageAsRead(note, plain), U(RCC_SUCCESS));
   // A copy taken after the first read, to compare with after the second one and again after the
   // restart.
   std::vector<AIMessageRecipient> recipients = GetAIMessage(note)->getRecipients();
   // Reading again succeeds but keeps the first time, so a client may repeat the call without
   // harm.
   EXPECT_EQ(MarkAIMessageAsRead(note, plain), U(RCC_SUCCESS));
   EXPECT_EQ(GetAIMessage(note)->getRecipients()[0].readTime, recipients[0].readTime) << "written once";
   EXPECT_EQ(MarkAIMessageAsRead(note, GetAIAgentWorld().manager), U(RCC_ACCESS_DENIED));
   EXPECT_EQ(RejectAIMessage(request, plain), U(RCC_SUCCESS));

   InitAIMessageManager();
   ASSERT_NE(GetAIMessage(note), nullptr);
   EXPECT_EQ(GetAIMessage(note)->getRecipients()[0].readTime, recipients[0].readTime);
   EXPECT_TRUE(GetAIMessage(note)->isInitiator(plain));
   EXPECT_EQ(GetAIMessage(request)->getStatus(), AI_MESSAGE_STATUS_REJECTED);
   json_t *json = GetAIMessage(note)->toJson(plain);
   // The status is worked out for the user passed in, so this recipient sees "read".
   EXPECT_STREQ(json_string_value(json_object_get(json, "status")), "read");
   json_decref(json);

   // Sets the expiry directly in the table to a moment long past, and the reload after it is
   // needed because the message in memory does not see that change.
   ExecuteSQL((L"UPDATE ai_messages SET expiration_time=1 WHERE id=" + std::to_wstring(request)).c_str());
   InitAIMessageManager();
   // Expiry and removal are two steps: the message leaves the user's list at once, but exists
   // until the cleanup deletes it together with its recipient rows.
   EXPECT_EQ(GetAIMessagesForUser(plain).size(), 1u) << "an expired message is no longer listed";
   EXPECT_EQ(CleanupExpiredAIMessages(), 1);
   EXPECT_EQ(GetAIMessage(request), nullptr);
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM ai_message_recipients WHERE message_id=" + std::to_wstring(request)).c_str()), L"0");
}
} // namespace
