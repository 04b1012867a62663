// The AI assistant's chat and task requests on sessions without a socket,
// with users of the database made by the creation script, chats answered
// by the AI tests' own language-model service: chats kept to their owner,
// the answer with its token count or its failure, incidents that do not exist, tasks seen and deleted by their
// owner or a task manager, the assistant right on each request, and memory
// entries kept to their scope, with unique titles and locks; message
// states outside the three known ones and the disabled list's right.
#include "ai-request-fixture.h"
#include "core-db-environment.h"
#include "fake-llm-server.h"
#include "ai-assistant-requests.h"
#include "ai-memory-requests.h"
#include "ai-message-requests.h"
#include "ai-skill-requests.h"
#include "ai-task-requests.h"

#include <ovcore-ai-memory.h>
#include <ovcore-ai-providers.h>
#include <ovcore-kernel-components.h>

#include <ovcore-security-system-rights.h>

#include <string>

namespace
{
class AIAssistantRequestTest : public AIRequestFixture
{
 protected:
   static inline uint32_t s_plain = 0;
   static inline uint32_t s_assisted = 0;
   static inline uint32_t s_otherAssisted = 0;
   static inline uint32_t s_taskManager = 0;
   static inline uint32_t s_configurer = 0;

   static void SetUpTestSuite()
   {
      StartUsers();
      s_plain = NewUser(L"ai-plain", 0);
      s_assisted = NewUser(L"ai-assisted", SYSTEM_ACCESS_AI_ASSISTANT);
      s_otherAssisted = NewUser(L"ai-other", SYSTEM_ACCESS_AI_ASSISTANT);
      s_taskManager = NewUser(L"ai-tasks", SYSTEM_ACCESS_MANAGE_AI_TASKS);
      s_configurer = NewUser(L"ai-config", SYSTEM_ACCESS_AI_CONFIGURATION | SYSTEM_ACCESS_MANAGE_AI_MEMORY);
   }

   static uint32_t NewChat(RecordingClientSession &session)
   {
      auto reply = Ask(session, &HandleCreateAiAssistantChat);
      EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
      return reply->getFieldAsUInt32(VID_CHAT_ID);
   }

   static std::shared_ptr<OVCPMessage> Query(RecordingClientSession &session, uint32_t chatId, const char *prompt)
   {
      return Ask(session, &HandleQueryAiAssistant,
                 [&](OVCPMessage &m)
                 {
                    m.setField(VID_CHAT_ID, chatId);
                    m.setFieldFromUtf8String(VID_MESSAGE, prompt);
                 });
   }

   static std::shared_ptr<OVCPMessage> AddTask(RecordingClientSession &session, const wchar_t *description, const wchar_t *prompt)
   {
      return Ask(session, &HandleAddAiAgentTask,
                 [&](OVCPMessage &m)
                 {
                    m.setField(VID_DESCRIPTION, description);
                    m.setField(VID_PROMPT, prompt);
                 });
   }

   static std::wstring ListedTaskIds(RecordingClientSession &session)
   {
      auto reply = Ask(session, &HandleGetAiAgentTasks);
      EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
      std::wstring ids;
      for (uint32_t i = 0; i < reply->getFieldAsUInt32(VID_NUM_ELEMENTS); i++)
         ids += std::to_wstring(reply->getFieldAsUInt32(VID_LIST_BASE + 20 * i)) + L" ";
      return ids;
   }

   // The reply to a memory change; entryId 0 creates an entry of the scope.
   static std::shared_ptr<OVCPMessage> ChangeMemory(RecordingClientSession &session, uint32_t entryId,
                                                    const std::function<void(OVCPMessage &)> &fill)
   {
      return Ask(session, &HandleModifyAiMemoryEntry,
                 [&](OVCPMessage &m)
                 {
                    m.setField(VID_RECORD_ID, entryId);
                    fill(m);
                 });
   }

   static std::string ListedMemory(RecordingClientSession &session)
   {
      auto reply = Ask(session, &HandleGetAiMemory);
      EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
      std::string listed;
      char text[128];
      for (uint32_t i = 0; i < reply->getFieldAsUInt32(VID_NUM_ELEMENTS); i++)
      {
         uint32_t base = VID_LIST_BASE + 20 * i;
         listed += reply->getFieldAsUtf8String(base + 3, text, sizeof(text));
         listed += "=";
         listed += reply->getFieldAsUtf8String(base + 4, text, sizeof(text));
         listed += reply->getFieldAsBoolean(base + 11) ? " (locked); " : "; ";
      }
      return listed;
   }
};

TEST_F(AIAssistantRequestTest, ChatAnswersItsOwnerOnlyUntilDeleted)
{
   FakeLLMServer service;
   ASSERT_TRUE(service.isRunning());
   ConfigureTestProviders("[AI/Provider/main]\nURL = " + service.url("/v1/chat/completions") + "\n");
   RegisterComponent(L"AI-ASSISTANT");
   auto owner = SessionOf(s_assisted);
   auto other = SessionOf(s_otherAssisted);
   uint32_t chatId = NewChat(*owner);
   ASSERT_NE(chatId, 0u);

   service.queue({200, FakeLLMServer::openAIText("Disk is full.", 30, 4)});
   auto answer = Query(*owner, chatId, "Why is the node down?");
   ASSERT_EQ(Rcc(answer), static_cast<uint32_t>(RCC_SUCCESS));
   char text[64];
   EXPECT_STREQ(answer->getFieldAsUtf8String(VID_MESSAGE, text, sizeof(text)), "Disk is full.");
   EXPECT_EQ(answer->getFieldAsUInt64(VID_TOKENS_USED), 34u);

   EXPECT_EQ(Rcc(Query(*other, chatId, "Let me read it")), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(Rcc(Ask(*other, &HandleDeleteAiAssistantChat, [&](OVCPMessage &m) { m.setField(VID_CHAT_ID, chatId); })),
             static_cast<uint32_t>(RCC_ACCESS_DENIED));

   service.queue({500, R"({"error": {"message": "down"}})"});
   EXPECT_EQ(Rcc(Query(*owner, chatId, "And now?")), static_cast<uint32_t>(RCC_AI_REQUEST_FAILED));

   EXPECT_EQ(Rcc(Ask(*owner, &HandleClearAiAssistantChat, [&](OVCPMessage &m) { m.setField(VID_CHAT_ID, chatId); })),
             static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Rcc(Ask(*owner, &HandleDeleteAiAssistantChat, [&](OVCPMessage &m) { m.setField(VID_CHAT_ID, chatId); })),
             static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Rcc(Query(*owner, chatId, "Still there?")), static_cast<uint32_t>(RCC_INVALID_CHAT_ID));
   ResetLLMProviders();
}

TEST_F(AIAssistantRequestTest, ChatOnAnIncidentThatDoesNotExistIsRefused)
{
   auto owner = SessionOf(s_assisted);
   auto reply = Ask(*owner, &HandleCreateAiAssistantChat, [](OVCPMessage &m) { m.setField(VID_INCIDENT_ID, 987654u); });
   EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_INVALID_INCIDENT_ID));
   EXPECT_FALSE(reply->isFieldExist(VID_CHAT_ID));
}

TEST_F(AIAssistantRequestTest, EveryAssistantRequestNeedsTheAssistantRight)
{
   auto plain = SessionOf(s_plain);
   const Handler handlers[] = {&HandleQueryAiAssistant,      &HandleCreateAiAssistantChat,     &HandleClearAiAssistantChat,
                               &HandleDeleteAiAssistantChat, &HandleRequestAiAssistantComment, &HandleAddAiAgentTask,
                               &HandleAiQuestionResponse,    &HandleGetAiSkillsAndFunctions,   &HandleModifyAiDisabledList};
   SetTestLLMAnswer("Never asked.");
   for (Handler handler : handlers)
   {
      auto reply = Ask(*plain, handler,
                       [](OVCPMessage &m)
                       {
                          m.setField(VID_DESCRIPTION, L"Check disks");
                          m.setField(VID_PROMPT, L"Check the disks");
                       });
      EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   }
   EXPECT_EQ(ListedTaskIds(*plain), L"");
}

TEST_F(AIAssistantRequestTest, TasksAreSeenAndDeletedByTheirOwnerOrATaskManager)
{
   auto owner = SessionOf(s_assisted);
   auto other = SessionOf(s_otherAssisted);
   auto manager = SessionOf(s_taskManager);

   EXPECT_EQ(Rcc(AddTask(*owner, L"Check disks", L"")), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(Rcc(AddTask(*owner, L"", L"Check the disks")), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));

   auto added = AddTask(*owner, L"Check disks", L"Check the disks of every node");
   ASSERT_EQ(Rcc(added), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t ownTask = added->getFieldAsUInt32(VID_TASK_ID);
   auto managed = AddTask(*manager, L"Weekly report", L"Summarise the week");
   ASSERT_EQ(Rcc(managed), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t managerTask = managed->getFieldAsUInt32(VID_TASK_ID);

   std::wstring own = std::to_wstring(ownTask) + L" ";
   EXPECT_EQ(ListedTaskIds(*owner), own);
   EXPECT_EQ(ListedTaskIds(*other), L"");
   EXPECT_EQ(ListedTaskIds(*manager), own + std::to_wstring(managerTask) + L" ");

   auto remove = [](RecordingClientSession &session, uint32_t taskId)
   { return Rcc(Ask(session, &HandleDeleteAiAgentTask, [&](OVCPMessage &m) { m.setField(VID_TASK_ID, taskId); })); };
   EXPECT_EQ(remove(*other, ownTask), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(remove(*owner, managerTask), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(remove(*owner, ownTask), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(remove(*owner, ownTask), static_cast<uint32_t>(RCC_NO_SUCH_AI_INSTANCE));
   EXPECT_EQ(remove(*manager, managerTask), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(ListedTaskIds(*manager), L"");
}
TEST_F(AIAssistantRequestTest, MemoryEntriesKeepToTheirScopeTitleAndLock)
{
   auto owner = SessionOf(s_assisted);
   auto other = SessionOf(s_otherAssisted);
   auto configurer = SessionOf(s_configurer);
   auto newEntry = [](int16_t scope, uint32_t scopeId, const char *title, bool locked)
   {
      return [=](OVCPMessage &m)
      {
         m.setField(VID_AI_MEMORY_SCOPE, scope);
         m.setField(VID_AI_MEMORY_SCOPE_ID, scopeId);
         m.setFieldFromUtf8String(VID_TITLE, title);
         m.setFieldFromUtf8String(VID_MESSAGE, "keeps backups on \"tape\"");
         m.setField(VID_LOCKED, locked);
      };
   };

   EXPECT_EQ(Rcc(ChangeMemory(*owner, 0, newEntry(3, 0, "Wrong scope", false))), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(Rcc(ChangeMemory(*owner, 0, newEntry(1, s_assisted, "Mine", true))), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   auto created = ChangeMemory(*owner, 0, newEntry(1, s_assisted, "Mine", false));
   ASSERT_EQ(Rcc(created), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t mine = created->getFieldAsUInt32(VID_RECORD_ID);

   EXPECT_EQ(Rcc(ChangeMemory(*other, 0, newEntry(0, 0, "Site", false))), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   auto duplicate = ChangeMemory(*owner, 0, newEntry(1, s_assisted, "MINE", false));
   EXPECT_EQ(Rcc(duplicate), static_cast<uint32_t>(RCC_EVENT_NAME_EXISTS));
   EXPECT_TRUE(duplicate->isFieldExist(VID_ERROR_TEXT));
   EXPECT_EQ(ListedMemory(*owner), "Mine=keeps backups on \"tape\"; ");
   EXPECT_EQ(ListedMemory(*other), "");

   auto contentOnly = [](const char *content) { return [=](OVCPMessage &m) { m.setFieldFromUtf8String(VID_MESSAGE, content); }; };
   EXPECT_EQ(Rcc(ChangeMemory(*other, mine, contentOnly("taken over"))), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   auto changed = ChangeMemory(*owner, mine, contentOnly("keeps backups on disk"));
   ASSERT_EQ(Rcc(changed), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(changed->getFieldAsUInt32(VID_RECORD_ID), mine);
   EXPECT_EQ(ListedMemory(*owner), "Mine=keeps backups on disk; ");

   EXPECT_EQ(Rcc(ChangeMemory(*configurer, mine, [](OVCPMessage &m) { m.setField(VID_LOCKED, true); })),
             static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Rcc(ChangeMemory(*owner, mine, [](OVCPMessage &m) { m.setField(VID_LOCKED, false); })), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(ListedMemory(*configurer), "Mine=keeps backups on disk (locked); ");
   // A lock holds the model back; the entry's owner may still change it.
   EXPECT_EQ(Rcc(ChangeMemory(*owner, mine, contentOnly("keeps backups offsite"))), static_cast<uint32_t>(RCC_SUCCESS));

   auto remove = [](RecordingClientSession &session, uint32_t entryId)
   { return Rcc(Ask(session, &HandleDeleteAiMemoryEntry, [&](OVCPMessage &m) { m.setField(VID_RECORD_ID, entryId); })); };
   EXPECT_EQ(remove(*other, mine), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(remove(*configurer, mine), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(ListedMemory(*configurer), "");
}
TEST_F(AIAssistantRequestTest, MessageStatusOutsideTheKnownOnesIsRefused)
{
   auto owner = SessionOf(s_assisted);
   for (uint32_t status : {0u, 1u, 2u, 3u, 4u})
   {
      auto reply = Ask(*owner, &HandleSetAIMessageStatus,
                       [&](OVCPMessage &m)
                       {
                          m.setField(VID_AI_MESSAGE_ID, 5u);
                          m.setField(VID_AI_MESSAGE_STATUS, status);
                       });
      uint32_t expected = ((status >= 1) && (status <= 3)) ? RCC_INVALID_AI_MESSAGE_ID : RCC_INVALID_ARGUMENT;
      EXPECT_EQ(Rcc(reply), expected) << "status " << status;
   }
}

TEST_F(AIAssistantRequestTest, DisabledListChangesNeedTheConfigurationRight)
{
   auto owner = SessionOf(s_assisted);
   auto configurer = SessionOf(s_configurer);
   auto disable = [](RecordingClientSession &session, bool deleted)
   {
      return Rcc(Ask(session, &HandleModifyAiDisabledList,
                     [&](OVCPMessage &m)
                     {
                        m.setField(VID_IS_DELETED, deleted);
                        m.setField(VID_AI_ITEM_TYPE, L"S");
                        m.setFieldFromUtf8String(VID_NAME, "inventory");
                     }));
   };
   EXPECT_EQ(disable(*owner, false), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(disable(*configurer, false), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(disable(*configurer, true), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Rcc(Ask(*configurer, &HandleGetAiSkillsAndFunctions)), static_cast<uint32_t>(RCC_SUCCESS));
}
} // namespace
