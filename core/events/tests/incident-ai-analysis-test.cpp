// The AI analysis of an incident against the AI tests' language-model
// service: the report posted as an AI-generated comment, the prompt of each
// depth, and the assignee the skill's function suggests.
#include "fake-llm-server.h"
#include "incident-test-support.h"
#include <ovcore-events-ai-analysis.h>

#include <ovcore-ai-functions.h>
#include <ovcore-ai-providers.h>
#include <ovcore-ai-skills.h>
#include <ovcore-ai.h>

#include <atomic>

namespace
{
// Picks the handler's answer: 1 gives JSON that names a user, anything else plain text. It stands
// outside the fixture because the handler is registered once for the suite and captures nothing;
// the value carries over, so a test sets it before each run that asks for an assignee.
std::atomic<int> s_suggestion{0};

class IncidentAIAnalysisTest : public IncidentTest
{
 protected:
   FakeLLMServer m_service;

   static void SetUpTestSuite()
   {
      // This function hides the base class's one, so it has to be called by hand.
      IncidentTest::SetUpTestSuite();
      // The suggestion function belongs to the incident-analysis skill, as
      // the AI tools module registers it; each case picks its answer.
      AssistantFunction suggestion;
      suggestion.name = "suggest-incident-assignee";
      suggestion.description = "Suggests an assignee";
      suggestion.parameters = {{"incident_id", "Incident", "integer"}};
      suggestion.handler = [](json_t *, uint32_t)
      { return std::string((s_suggestion == 1) ? R"({"suggestedUserId": "0x1F"})" : "Nobody fits best."); };
      suggestion.safeForBackground = true;
      RegisterAIAssistantSkill("incident-analysis", "Incidents", "Work on incidents.", {suggestion});
   }

   void SetUp() override
   {
      IncidentTest::SetUp();
      // The service must be up first, since its URL goes into the provider configuration below.
      ASSERT_TRUE(m_service.isRunning());
      m_service.setModelInfo("/v1/models", R"({"data": []})");
      ConfigureTestProviders("[AI/Provider/deep]\nSlots = analytical\nURL = " + m_service.url("/v1/chat/completions") + "\n");
   }
   void TearDown() override
   {
      // The providers point at m_service, so they are dropped while it still exists.
      ResetLLMProviders();
      IncidentTest::TearDown();
   }
};

TEST_F(IncidentAIAnalysisTest, ReportBecomesAnAIGeneratedCommentAndTheSuggestionIsAssigned)
{
   uint32_t id = create(NODE_A, L"disk full");
   // The reply has to be queued before the analysis starts, since the run asks the service for it.
   m_service.queue({200, FakeLLMServer::openAIText("Root cause: log rotation stopped.")});
   s_suggestion = 1;
   RunIncidentAIAnalysis(id, 1, true, "Check the backups too");
   EXPECT_EQ(QueryValue(L"SELECT comment_text FROM incident_comments WHERE ai_generated='1'"),
             L"[AI Analysis Report]\n\nRoot cause: log rotation stopped.");
   // The handler suggests "0x1F", hexadecimal text for user 31.
   EXPECT_EQ(FindIncidentById(id)->getAssignedUserId(), 31u);
   std::string body = m_service.requests().back().body;
   EXPECT_NE(body.find("ANALYSIS DEPTH: Standard"), std::string::npos);
   // The request body is raw JSON, so the line break of the prompt appears as a backslash and an
   // n. Depth 1 is the one named Standard.
   EXPECT_NE(body.find("ADDITIONAL INSTRUCTIONS:\\nCheck the backups too"), std::string::npos);

   uint32_t other = create(NODE_B, L"fan");
   m_service.queue({200, FakeLLMServer::openAIText("Fan 2 failed.")});
   s_suggestion = 0;
   RunIncidentAIAnalysis(other, 0, true, "");
   EXPECT_EQ(FindIncidentById(other)->getAssignedUserId(), 0u) << "a suggestion that is no JSON assigns nobody";
}

TEST_F(IncidentAIAnalysisTest, DepthsBeyondStandardAreThorough)
{
   // 2, a value above it and a negative one all give the same text; only 0 and 1 select something
   // else.
   for (int depth : {2, 5, -1})
      EXPECT_NE(BuildIncidentAnalysisPrompt(7, depth, nullptr).find("ANALYSIS DEPTH: Thorough\n"), std::string::npos) << depth;
   EXPECT_NE(BuildIncidentAnalysisPrompt(7, 0, nullptr).find("ANALYSIS DEPTH: Quick\n"), std::string::npos);
   // rfind with position 0 can match only at the very start, so this checks how the prompt begins.
   EXPECT_EQ(BuildIncidentAnalysisPrompt(7, 0, nullptr).rfind("Analyze incident #7 using", 0), 0u);
}
} // namespace
