// Skills: registration from inline text and from files of the shared
// "skills" folder (a name may not leave it), the first registration of a
// name kept, disabled skills hidden from the model and from MCP, a loaded
// skill leaving a chat's own function in place, and a delegated task that
// cannot delegate again.
#include "ai-agent-world.h"
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-ai-chats.h>
#include <ovcore-ai-functions.h>
#include <ovcore-ai-skills.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
// Registers skills and looks at them from three sides: the list given to the model, the MCP
// prompts, and a Chat that loads or delegates. The suite builds a shared folder of its own once,
// and the service that plays the model is cleared before each test. Nothing here unregisters a
// skill, so one test's skills may still be there for the next; a new test needs skill names of its
// own. What a delegated task was offered is read from the request bodies the service recorded.
class AISkillTest : public testing::Test
{
 protected:
   static inline std::filesystem::path s_shared;

   // The process id in the folder name keeps test processes that run at the same time out of each
   // other's files.
   static void SetUpTestSuite()
   {
      GetAIAgentWorld();
      s_shared = std::filesystem::temp_directory_path() / ("ai-skills-" + std::to_string(getpid()));
      std::filesystem::create_directories(s_shared / "skills");
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before a test can read it.
      std::ofstream(s_shared / "skills" / "inventory.md") << "Count the racks first.";
      setenv("ORVANE_SHAREDIR", s_shared.c_str(), 1);
   }
   static void TearDownTestSuite()
   {
      unsetenv("ORVANE_SHAREDIR");
      std::filesystem::remove_all(s_shared);
   }
   void SetUp() override { GetAIAgentWorld().service.clear(); }

   // The handler captures the answer as a pointer and copies the text only when called, so the
   // answer must outlive the registered skill. String literals do.
   static AssistantFunction Probe(const char *name, const char *answer)
   {
      AssistantFunction function;
      function.name = name;
      function.description = "Probe";
      function.handler = [answer](json_t *, uint32_t) { return std::string(answer); };
      return function;
   }
   // Tells whether a request body lists a function under tools[i].function.name. A body that does
   // not parse or has no tools gives false, as jansson takes null in these getters. An entry that
   // is there must have a name, because strcmp does not take null.
   static bool Offers(const std::string &body, const char *name)
   {
      json_t *request = json_loads(body.c_str(), 0, nullptr);
      json_t *tools = json_object_get(request, "tools");
      bool found = false;
      for (size_t i = 0; i < json_array_size(tools); i++)
         found |= (strcmp(json_string_value(json_object_get(json_object_get(json_array_get(tools, i), "function"), "name")), name) == 0);
      json_decref(request);
      return found;
   }
   // The quotes are part of the search, so "hidden" is not found inside "hidden-probe" or "Hidden
   // work".
   static bool Listed(const std::string &list, const char *name) { return list.find(std::string("\"") + name + "\"") != std::string::npos; }
};

TEST_F(AISkillTest, FilesComeFromTheSkillsFolderAndTheFirstRegistrationStays)
{
   LogCapture log;
   RegisterAIAssistantSkill("inventory", "Inventory work", "@inventory.md");
   // The second registration differs in both description and prompt, so the two checks on the
   // skill show that neither was overwritten.
   RegisterAIAssistantSkill("inventory", "Second", "Other text");
   RegisterAIAssistantSkill("missing-file", "Gone", "@absent.md");
   RegisterAIAssistantSkill("escape", "Escape", "@../../etc/passwd");
   std::shared_ptr<AssistantSkill> skill = FindAISkill("inventory");
   ASSERT_NE(skill, nullptr);
   EXPECT_EQ(skill->prompt, "Count the racks first.");
   EXPECT_EQ(skill->description, "Inventory work");
   EXPECT_TRUE(log.contains(L"AI assistant skill \"inventory\" already registered"));
   std::wstring missing = L"Cannot load AI assistant skill file \"" + (s_shared / "skills" / "absent.md").wstring() + L"\"";
   EXPECT_TRUE(log.contains(missing.c_str()));
   EXPECT_EQ(FindAISkill("missing-file"), nullptr);
   EXPECT_EQ(FindAISkill("escape"), nullptr);
   std::string list = GetAISkillsListForModel();
   // The last two values come from the defaults of a registration with three arguments. The text
   // is compared as it is, so the order of the keys matters too.
   EXPECT_NE(list.find(R"({"name":"inventory","description":"Inventory work","supports_delegation":true,"default_mode":"loaded"})"),
             std::string::npos);
   EXPECT_FALSE(Listed(list, "missing-file"));
}

TEST_F(AISkillTest, DisabledSkillIsHiddenFromTheModelAndFromMCP)
{
   RegisterAIAssistantSkill("hidden", "Hidden work", "Hidden prompt", {Probe("hidden-probe", "probed")}, false, SKILL_MODE_DELEGATED);
   ASSERT_TRUE(AddAIDisabledItem('S', "hidden"));
   // The chat is made while the skill is disabled and used again after it is enabled, so its later
   // answer shows that the state is looked up at the call.
   Chat chat(nullptr, nullptr, GetAIAgentWorld().plainUser, nullptr, true, true);
   EXPECT_FALSE(Listed(GetAISkillsListForModel(), "hidden"));
   json_t *prompts = GetMCPPromptsAsJson();
   char *text = json_dumps(prompts, 0);
   EXPECT_FALSE(Listed(text, "hidden"));
   free(text);
   json_decref(prompts);
   EXPECT_EQ(GetMCPPromptAsJson("hidden"), nullptr);
   EXPECT_EQ(FindAISkillFunction("hidden-probe", GetAIDisabledSkills()), nullptr);
   EXPECT_EQ(chat.loadSkill("hidden"), "Error: skill is disabled by administrator");
   json_t *all = GetAISkillsAsJson();
   bool seenDisabled = false;
   // The full list still has the disabled skill, with a flag. The variable stays false if the
   // skill is absent, so one check covers both.
   for (size_t i = 0; i < json_array_size(all); i++)
      if (strcmp(json_string_value(json_object_get(json_array_get(all, i), "name")), "hidden") == 0)
         seenDisabled = json_is_true(json_object_get(json_array_get(all, i), "disabled"));
   EXPECT_TRUE(seenDisabled);
   json_decref(all);

   ASSERT_TRUE(RemoveAIDisabledItem('S', "hidden"));
   json_t *prompt = GetMCPPromptAsJson("hidden");
   ASSERT_NE(prompt, nullptr);
   EXPECT_STREQ(json_string_value(json_object_get(prompt, "prompt")), "Hidden prompt");
   json_decref(prompt);
   EXPECT_EQ(chat.delegateToSkill("hidden", "do it"), "Error: skill does not support delegation");
   EXPECT_EQ(chat.loadSkill("no-such-skill"), "Error: skill not found");
}

TEST_F(AISkillTest, LoadedSkillKeepsTheChatsOwnFunctionAndDelegationCannotDelegate)
{
   // The second function has the name of one the chat already answers itself, which makes the
   // clash tested below.
   RegisterAIAssistantSkill("probing", "Probing", "Probe carefully.",
                            {Probe("skill-probe", "probed"), Probe("get-session-info", "skill version")});
   Chat chat(nullptr, nullptr, GetAIAgentWorld().plainUser, nullptr, true, true);
   EXPECT_EQ(chat.callFunction("skill-probe", nullptr), "Error: function not found");
   EXPECT_EQ(chat.loadSkill("probing"), "Probe carefully.");
   EXPECT_EQ(chat.loadSkill("probing"), "Probe carefully.") << "loading twice adds nothing";
   EXPECT_EQ(chat.callFunction("skill-probe", nullptr), "probed");
   EXPECT_NE(chat.callFunction("get-session-info", nullptr), "skill version");

   QueueAIAnswers({"Two racks counted."});
   EXPECT_EQ(chat.delegateToSkill("probing", "Count racks"), "Two racks counted.");
   std::vector<FakeLLMRequest> requests = GetAIAgentWorld().service.requests();
   ASSERT_FALSE(requests.empty());
   // The reference points into the local vector, which has to stay alive as long as the body is
   // used.
   const std::string &body = requests.back().body;
   EXPECT_FALSE(Offers(body, "delegate-to-skill"));
   EXPECT_TRUE(Offers(body, "skill-probe"));
   EXPECT_NE(body.find("You are executing a delegated task"), std::string::npos);

   // An HTTP failure comes back as an error text in the place of the answer, so the caller of the
   // delegation still gets a string.
   GetAIAgentWorld().service.queue({503, "{}"});
   EXPECT_EQ(chat.delegateToSkill("probing", "Count racks"), "Error: delegation failed - no response from skill");
}
} // namespace
