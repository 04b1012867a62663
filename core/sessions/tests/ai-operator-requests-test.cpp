// The AI operator requests on sessions without a socket, with users of the
// database made by the creation script and answers of the AI tests' language-model service:
// the operator right on every request, operators created, changed, listed,
// reset and deleted, who may name an operator's owner, standing checks, an
// iteration run against the service's answers, and observation states.
#include "fake-llm-server.h"
#include "ai-request-fixture.h"
#include "core-db-environment.h"
#include "ai-operator-requests.h"

#include <ovcore-ai-operators.h>
#include <ovcore-security-system-rights.h>

#include <string>

namespace
{
constexpr uint32_t OPERATOR_STRIDE = 30;

class AIOperatorRequestTest : public AIRequestFixture
{
 protected:
   static inline uint32_t s_plain = 0;
   static inline uint32_t s_operatorAdmin = 0;
   static inline uint32_t s_userManager = 0;
   static inline uint32_t s_assisted = 0;

   static void SetUpTestSuite()
   {
      StartUsers();
      s_plain = NewUser(L"aiop-plain", 0);
      s_operatorAdmin = NewUser(L"aiop-admin", SYSTEM_ACCESS_AI_OPERATORS | SYSTEM_ACCESS_AI_ASSISTANT);
      s_userManager = NewUser(L"aiop-manager", SYSTEM_ACCESS_AI_OPERATORS | SYSTEM_ACCESS_MANAGE_USERS);
      s_assisted = NewUser(L"aiop-assisted", SYSTEM_ACCESS_AI_ASSISTANT);
   }

   static std::wstring LastAudit(RecordingClientSession &session)
   {
      auto audit = session.audit();
      return audit.empty() ? L"" : audit.back().text;
   }

   // Creates an operator owned by its creator and gives its id.
   static uint32_t NewOperator(RecordingClientSession &session, const wchar_t *name, const Fill &more = nullptr)
   {
      auto reply = Ask(session, &HandleModifyAiOperator,
                       [&](OVCPMessage &m)
                       {
                          m.setField(VID_NAME, name);
                          m.setField(VID_USER_ID, session.getUserId());
                          if (more)
                             more(m);
                       });
      EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
      return reply->getFieldAsUInt32(VID_AI_OPERATOR_ID);
   }

   // The operator's fields as the list sends them; none when it is not listed.
   static std::shared_ptr<OVCPMessage> Listed(RecordingClientSession &session, uint32_t operatorId, uint32_t *base)
   {
      auto reply = Ask(session, &HandleGetAiOperators);
      EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
      for (uint32_t i = 0; i < reply->getFieldAsUInt32(VID_NUM_ELEMENTS); i++)
      {
         *base = VID_LIST_BASE + OPERATOR_STRIDE * i;
         if (reply->getFieldAsUInt32(*base) == operatorId)
            return reply;
      }
      return nullptr;
   }

   static std::string Utf8(const std::shared_ptr<OVCPMessage> &message, uint32_t fieldId)
   {
      char *text = message->getFieldAsUtf8String(fieldId);
      std::string result = (text != nullptr) ? text : "";
      MemFree(text);
      return result;
   }

   static Fill OperatorId(uint32_t id)
   {
      return [id](OVCPMessage &m) { m.setField(VID_AI_OPERATOR_ID, id); };
   }
};

TEST_F(AIOperatorRequestTest, EveryOperatorRequestNeedsTheOperatorRightAndAuditsOnlyChanges)
{
   auto admin = SessionOf(s_operatorAdmin);
   uint32_t operatorId = NewOperator(*admin, L"guarded");
   struct Case
   {
      Handler handler;
      const wchar_t *audit; // null: the refusal is not audited
   } cases[] = {
       {&HandleGetAiOperators, nullptr},
       {&HandleGetAiOperatorChecks, nullptr},
       {&HandleGetAiOperatorInstructionsHistory, nullptr},
       {&HandleModifyAiOperator, L"Access denied on changing AI operator instance"},
       {&HandleDeleteAiOperator, L"Access denied on deleting AI operator instance [%u]"},
       {&HandleResetAiOperator, L"Access denied on resetting AI operator instance [%u]"},
       {&HandleModifyAiOperatorCheck, L"Access denied on changing standing check of AI operator instance [%u]"},
       {&HandleDeleteAiOperatorCheck, L"Access denied on deleting standing check [7] of AI operator instance [%u]"},
   };
   for (const Case &c : cases)
   {
      auto plain = SessionOf(s_plain);
      auto reply = Ask(*plain, c.handler,
                       [&](OVCPMessage &m)
                       {
                          m.setField(VID_AI_OPERATOR_ID, operatorId);
                          m.setField(VID_CHECK_ID, 7u);
                          m.setField(VID_NAME, L"taken over");
                       });
      EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_ACCESS_DENIED));
      EXPECT_FALSE(reply->isFieldExist(VID_NUM_ELEMENTS));
      if (c.audit == nullptr)
      {
         EXPECT_TRUE(plain->audit().empty());
         continue;
      }
      wchar_t expected[160];
      swprintf(expected, 160, c.audit, operatorId);
      ASSERT_EQ(plain->audit().size(), 1u);
      EXPECT_EQ(plain->audit()[0].text, expected);
      EXPECT_FALSE(plain->audit()[0].success);
   }
   uint32_t base;
   auto listed = Listed(*admin, operatorId, &base);
   ASSERT_NE(listed, nullptr);
   EXPECT_EQ(Utf8(listed, base + 1), "guarded");
}

TEST_F(AIOperatorRequestTest, OperatorIsCreatedChangedFieldByFieldResetAndDeleted)
{
   auto admin = SessionOf(s_operatorAdmin);
   uint32_t operatorId = NewOperator(*admin, L"disk watcher",
                                     [](OVCPMessage &m)
                                     {
                                        m.setField(VID_DESCRIPTION, L"Watches disks");
                                        m.setField(VID_MIN_INTERVAL, 30u);
                                        m.setField(VID_INSTRUCTIONS, L"Look at /var first");
                                        m.setField(VID_DAILY_TOKEN_BUDGET, 5000u);
                                     });
   ASSERT_NE(operatorId, 0u);
   EXPECT_EQ(admin->audit().back().text,
             L"AI operator instance [" + std::to_wstring(operatorId) + L"] owner set to user [" + std::to_wstring(s_operatorAdmin) + L"]");
   EXPECT_EQ(admin->audit().at(admin->audit().size() - 2).text, L"AI operator instance [" + std::to_wstring(operatorId) + L"] created");

   // A change carrying only the enabled flag leaves every other setting.
   auto changed = Ask(*admin, &HandleModifyAiOperator,
                      [&](OVCPMessage &m)
                      {
                         m.setField(VID_AI_OPERATOR_ID, operatorId);
                         m.setField(VID_ENABLED, false);
                      });
   EXPECT_EQ(Rcc(changed), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(LastAudit(*admin), L"AI operator instance [" + std::to_wstring(operatorId) + L"] modified");
   uint32_t base;
   auto listed = Listed(*admin, operatorId, &base);
   ASSERT_NE(listed, nullptr);
   EXPECT_EQ(Utf8(listed, base + 1), "disk watcher");
   EXPECT_EQ(Utf8(listed, base + 2), "Watches disks");
   EXPECT_EQ(listed->getFieldAsUInt32(base + 3), s_operatorAdmin);
   EXPECT_FALSE(listed->getFieldAsBoolean(base + 4));
   EXPECT_EQ(listed->getFieldAsUInt32(base + 8), 60u); // a minimum below 60 is raised
   EXPECT_EQ(listed->getFieldAsUInt32(base + 9), 3600u);
   EXPECT_EQ(listed->getFieldAsUInt32(base + 10), 5000u);
   EXPECT_EQ(Utf8(listed, base + 25), "Look at /var first");

   // A maximum below the minimum is refused and changes nothing.
   auto refused = Ask(*admin, &HandleModifyAiOperator,
                      [&](OVCPMessage &m)
                      {
                         m.setField(VID_AI_OPERATOR_ID, operatorId);
                         m.setField(VID_NAME, L"renamed");
                         m.setField(VID_MIN_INTERVAL, 600u);
                         m.setField(VID_MAX_INTERVAL, 300u);
                      });
   EXPECT_EQ(Rcc(refused), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(Utf8(Listed(*admin, operatorId, &base), base + 1), "disk watcher");

   EXPECT_EQ(Rcc(Ask(*admin, &HandleResetAiOperator, OperatorId(operatorId))), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(LastAudit(*admin), L"AI operator instance [" + std::to_wstring(operatorId) + L"] accumulated state reset");
   EXPECT_EQ(Utf8(Listed(*admin, operatorId, &base), base + 25), "");
   auto history = Ask(*admin, &HandleGetAiOperatorInstructionsHistory, OperatorId(operatorId));
   ASSERT_EQ(Rcc(history), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(history->getFieldAsUInt32(VID_NUM_ELEMENTS), 2u); // newest first: the reset, then the creation
   EXPECT_EQ(Utf8(history, VID_LIST_BASE + 3), "Look at /var first");
   EXPECT_EQ(Utf8(history, VID_LIST_BASE + 13), "");

   EXPECT_EQ(Rcc(Ask(*admin, &HandleDeleteAiOperator, OperatorId(operatorId))), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(LastAudit(*admin), L"AI operator instance [" + std::to_wstring(operatorId) + L"] deleted");
   EXPECT_EQ(Listed(*admin, operatorId, &base), nullptr);
   for (Handler handler :
        {&HandleDeleteAiOperator, &HandleResetAiOperator, &HandleGetAiOperatorChecks, &HandleGetAiOperatorInstructionsHistory})
      EXPECT_EQ(Rcc(Ask(*admin, handler, OperatorId(operatorId))), static_cast<uint32_t>(RCC_NO_SUCH_AI_INSTANCE));
}

TEST_F(AIOperatorRequestTest, OnlyAUserManagerNamesAnotherUserAsOwnerAndTheOwnerMustBeAnAssistantUser)
{
   struct Case
   {
      uint32_t requester;
      uint32_t owner;
      uint32_t rcc;
   } cases[] = {
       {s_operatorAdmin, s_operatorAdmin, RCC_SUCCESS},
       {s_operatorAdmin, s_assisted, RCC_ACCESS_DENIED},
       {s_userManager, s_assisted, RCC_SUCCESS},
       {s_userManager, s_plain, RCC_INVALID_USER_ID},       // lacks the AI assistant right
       {s_userManager, 0x40000000, RCC_INVALID_USER_ID},    // a group
       {s_userManager, 0, RCC_INVALID_USER_ID},             // the system account
       {s_userManager, 0x3FFFFFF0, RCC_INVALID_USER_ID},    // nobody
       {s_userManager, s_userManager, RCC_INVALID_USER_ID}, // itself, without the AI assistant right
   };
   for (const Case &c : cases)
   {
      auto session = SessionOf(c.requester);
      auto reply = Ask(*session, &HandleModifyAiOperator,
                       [&](OVCPMessage &m)
                       {
                          m.setField(VID_NAME, L"owned");
                          m.setField(VID_USER_ID, c.owner);
                       });
      EXPECT_EQ(Rcc(reply), c.rcc) << "owner " << c.owner;
      if (c.rcc == RCC_ACCESS_DENIED)
         EXPECT_EQ(LastAudit(*session),
                   L"Access denied on setting user [" + std::to_wstring(c.owner) + L"] as owner of AI operator instance");
      else if (c.rcc != RCC_SUCCESS)
         EXPECT_TRUE(session->audit().empty()) << "owner " << c.owner;
   }
}

TEST_F(AIOperatorRequestTest, StandingChecksAreCompiledValidatedListedAndDeleted)
{
   auto admin = SessionOf(s_operatorAdmin);
   uint32_t operatorId = NewOperator(*admin, L"checker");
   auto changeCheck = [&](uint32_t checkId, const Fill &fill)
   {
      return Ask(*admin, &HandleModifyAiOperatorCheck,
                 [&](OVCPMessage &m)
                 {
                    m.setField(VID_AI_OPERATOR_ID, operatorId);
                    m.setField(VID_CHECK_ID, checkId);
                    fill(m);
                 });
   };

   auto broken = changeCheck(0,
                             [](OVCPMessage &m)
                             {
                                m.setField(VID_NAME, L"broken");
                                m.setField(VID_SCRIPT, L"return (;");
                             });
   EXPECT_EQ(Rcc(broken), static_cast<uint32_t>(RCC_SCRIPT_COMPILATION_ERROR));
   EXPECT_FALSE(Utf8(broken, VID_ERROR_TEXT).empty());
   auto nameless = changeCheck(0, [](OVCPMessage &m) { m.setField(VID_SCRIPT, L"return null;"); });
   EXPECT_EQ(Rcc(nameless), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(Utf8(nameless, VID_ERROR_TEXT), "name is required");
   auto badAction = changeCheck(0,
                                [](OVCPMessage &m)
                                {
                                   m.setField(VID_NAME, L"acting");
                                   m.setField(VID_SCRIPT, L"return null;");
                                   m.setField(VID_ACTION_TYPE, 2u);
                                });
   EXPECT_EQ(Utf8(badAction, VID_ERROR_TEXT), "action must be 'wake' or 'observe'");

   auto created = changeCheck(0,
                              [](OVCPMessage &m)
                              {
                                 m.setField(VID_NAME, L"disk full");
                                 m.setField(VID_SCRIPT, L"return null;");
                                 m.setField(VID_POLLING_INTERVAL, 5u);
                                 m.setField(VID_ACTION_TYPE, 1u);
                              });
   ASSERT_EQ(Rcc(created), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t checkId = created->getFieldAsUInt32(VID_CHECK_ID);
   EXPECT_EQ(LastAudit(*admin),
             L"Standing check [" + std::to_wstring(checkId) + L"] of AI operator instance [" + std::to_wstring(operatorId) + L"] created");
   auto missingObject = changeCheck(checkId, [](OVCPMessage &m) { m.setField(VID_OBJECT_ID, 0x7FFFFFF0u); });
   EXPECT_EQ(Utf8(missingObject, VID_ERROR_TEXT), "object does not exist");
   EXPECT_EQ(Rcc(changeCheck(checkId, [](OVCPMessage &m) { m.setField(VID_LOCKED, true); })), static_cast<uint32_t>(RCC_SUCCESS));

   auto list = Ask(*admin, &HandleGetAiOperatorChecks, OperatorId(operatorId));
   ASSERT_EQ(Rcc(list), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(list->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE), checkId);
   EXPECT_EQ(Utf8(list, VID_LIST_BASE + 2), "disk full");
   EXPECT_TRUE(list->getFieldAsBoolean(VID_LIST_BASE + 5));
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE + 8), 30u); // an interval below 30 is raised
   EXPECT_EQ(list->getFieldAsInt16(VID_LIST_BASE + 10), 1);

   // The model cannot remove a check a person locked; a person can.
   EXPECT_EQ(DeleteAIOperatorCheck(operatorId, checkId, true), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   auto deleted = Ask(*admin, &HandleDeleteAiOperatorCheck,
                      [&](OVCPMessage &m)
                      {
                         m.setField(VID_AI_OPERATOR_ID, operatorId);
                         m.setField(VID_CHECK_ID, checkId);
                      });
   EXPECT_EQ(Rcc(deleted), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(LastAudit(*admin),
             L"Standing check [" + std::to_wstring(checkId) + L"] of AI operator instance [" + std::to_wstring(operatorId) + L"] deleted");
   EXPECT_EQ(Ask(*admin, &HandleGetAiOperatorChecks, OperatorId(operatorId))->getFieldAsUInt32(VID_NUM_ELEMENTS), 0u);
}

TEST_F(AIOperatorRequestTest, IterationAppliesTheAssistantsReportAndCountsFailuresUntilDisabled)
{
   auto admin = SessionOf(s_operatorAdmin);
   uint32_t operatorId = NewOperator(*admin, L"runner",
                                     [](OVCPMessage &m)
                                     {
                                        m.setField(VID_MIN_INTERVAL, 120u);
                                        m.setField(VID_MAX_INTERVAL, 900u);
                                     });
   SetTestLLMAnswer("Here is my report: {\"next_execution_time\": 10, \"current_focus\": \"disk on srv1\", "
                              "\"memento\": {\"seen\": [1, 2]}, \"instructions\": \"Check srv1 first\", "
                              "\"explanation\": \"All quiet\"} Thank you.");
   time_t before = time(nullptr);
   ASSERT_TRUE(ExecuteAIOperatorIteration(operatorId));
   uint32_t base;
   auto listed = Listed(*admin, operatorId, &base);
   ASSERT_NE(listed, nullptr);
   EXPECT_EQ(listed->getFieldAsUInt32(base + 20), 1u);
   EXPECT_EQ(Utf8(listed, base + 13), "disk on srv1");
   EXPECT_EQ(Utf8(listed, base + 15), "{\"seen\":[1,2]}");
   EXPECT_EQ(Utf8(listed, base + 22), "All quiet");
   EXPECT_EQ(Utf8(listed, base + 25), "Check srv1 first");
   EXPECT_GE(listed->getFieldAsInt64(base + 19), before + 120); // a delay below the minimum gives the minimum
   EXPECT_LE(listed->getFieldAsInt64(base + 19), time(nullptr) + 120);

   struct Failure
   {
      const char *answer;
      const char *explanation;
      bool stillEnabled;
   } failures[] = {
       {nullptr, "No response from assistant", true},
       {"[1, 2]", "Cannot parse assistant response", true},
       {"nothing to report", "Cannot parse assistant response", false},
   };
   int count = 0;
   for (const Failure &f : failures)
   {
      SetTestLLMAnswer(f.answer);
      ASSERT_TRUE(ExecuteAIOperatorIteration(operatorId));
      listed = Listed(*admin, operatorId, &base);
      EXPECT_EQ(Utf8(listed, base + 22), f.explanation);
      EXPECT_EQ(listed->getFieldAsInt32(base + 21), ++count);
      EXPECT_EQ(listed->getFieldAsBoolean(base + 4), f.stillEnabled) << f.explanation;
   }
   // The memento survives failed iterations.
   EXPECT_EQ(Utf8(listed, base + 15), "{\"seen\":[1,2]}");
   EXPECT_FALSE(ExecuteAIOperatorIteration(0x7FFFFFF0));
}

TEST_F(AIOperatorRequestTest, IterationOfAnOwnerWhoLostTheAssistantRightFailsWithoutAskingTheAssistant)
{
   uint32_t owner = NewUser(L"aiop-losing", SYSTEM_ACCESS_AI_OPERATORS | SYSTEM_ACCESS_AI_ASSISTANT);
   auto session = SessionOf(owner);
   uint32_t operatorId = NewOperator(*session, L"orphan");
   SetRights(owner, SYSTEM_ACCESS_AI_OPERATORS);

   SetTestLLMAnswer("{\"explanation\": \"should not be asked\"}");
   ASSERT_TRUE(ExecuteAIOperatorIteration(operatorId));
   uint32_t base;
   auto listed = Listed(*session, operatorId, &base);
   ASSERT_NE(listed, nullptr);
   EXPECT_EQ(Utf8(listed, base + 22),
             "Owner account [" + std::to_string(owner) + "] does not exist or does not have AI assistant access right");
   EXPECT_EQ(listed->getFieldAsUInt32(base + 20), 0u);
   EXPECT_EQ(listed->getFieldAsInt32(base + 21), 1);
}

TEST_F(AIOperatorRequestTest, ObservationStateOutsideTheThreeKnownIsRefusedAndAnUnknownObservationIsNotAudited)
{
   auto plain = SessionOf(s_plain);
   auto setState = [&](uint16_t state)
   {
      return Rcc(Ask(*plain, &HandleSetAiObservationState,
                     [&](OVCPMessage &m)
                     {
                        m.setField(VID_AI_OBSERVATION_ID, static_cast<int64_t>(41));
                        m.setField(VID_STATE, state);
                     }));
   };
   EXPECT_EQ(setState(3), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(setState(1), static_cast<uint32_t>(RCC_NO_SUCH_LOG_RECORD));
   EXPECT_TRUE(plain->audit().empty());
}
} // namespace
