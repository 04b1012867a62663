// The script class "AIOperator" over an operator of the store, with its
// owner from a user database made by the creation script on a SQLite file:
// every attribute as a request and a run left the operator, read again on
// the same object after the run and after the operator was deleted.
#include "fake-llm-server.h"
#include "ai-operator-instance.h"
#include "ai-operator-owner.h"
#include "core-db-environment.h"

#include <ovcore-ai-operator-script.h>
#include <ovcore-ai-operators.h>
#include <ovcore-ai.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-script-env-server.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovrcc.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace
{
// Builds for each test an operator from a full request and one script object over it. Read then
// asks the object's class for an attribute directly, without compiling a script. The object is
// made once in SetUp, so a value that changes between two calls of Read shows that the object
// reads the operator itself and not a copy.
class AIOperatorScriptTest : public testing::Test
{
 protected:
   static inline uint32_t s_owner = 0;

   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      CreateAIOperatorOwner(L"aiscript-owner", &s_owner);
   }
   static void TearDownTestSuite() { ShutdownUsers(); }

   void SetUp() override
   {
      // The format's "I" reads a json_int_t from the variable arguments, so the owner id must be
      // cast to that width. The escaped bytes are the UTF-8 form of one accented letter, as
      // Jansson accepts only valid UTF-8.
      json_t *request = json_pack("{s:s,s:s,s:s,s:s,s:s,s:I,s:i,s:i,s:i}", "name", "capacity", "description", "Watches the core \xC3\xA9",
                                  "scopeFilter", "return $object->type == 2;", "modelSlot", "analysis", "personaPrompt", "Be brief",
                                  "ownerUserId", static_cast<json_int_t>(s_owner), "minInterval", 600, "maxInterval", 7200,
                                  "dailyTokenBudget", 50000);
      ASSERT_EQ(CreateAIOperatorInstance(request, s_owner, &m_id), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(request);
      m_object = CreateAIOperatorScriptObject(&m_vm, GetAIOperatorInstance(m_id));
   }

   void TearDown() override
   {
      // The value goes back to the VM that made it, while that VM still exists.
      m_vm.releaseValue(m_object);
      // The result is not checked, because one test has already deleted its operator by this
      // point.
      DeleteAIOperatorInstance(m_id);
   }

   // The attribute's type and text; "(no value)" when the class has none.
   std::string Read(const char *attribute)
   {
      OVSL_Value *value = m_object->getValueAsObject()->getClass()->getAttr(m_object->getValueAsObject(), OVSL_Identifier(attribute));
      if (value == nullptr)
         return "(no value)";
      // Type and text are joined by a space, as in "uint32 600", so a change of an attribute's
      // type fails the test even when the number is right. The text is copied before the value is
      // released.
      std::string text = std::string(value->getTypeName()) + " " + value->getValueAsMBString();
      m_vm.releaseValue(value);
      return text;
   }

   OVSL_VM m_vm{new OVSL_ServerEnv()};
   uint32_t m_id = 0;
   OVSL_Value *m_object = nullptr;
};
} // namespace

TEST_F(AIOperatorScriptTest, AttributesShowTheOperatorAsItStands)
{
   // An empty text reads as "string " with its trailing space, which differs from "(no value)" for
   // an attribute the class does not offer. The last row uses that to show that instructions are
   // not readable here.
   const std::pair<const char *, std::string> cases[] = {
       {"id", "uint32 " + std::to_string(m_id)},
       {"name", "string capacity"},
       {"description", "string Watches the core \xC3\xA9"},
       {"ownerUserId", "uint32 " + std::to_string(s_owner)},
       {"enabled", "boolean true"},
       {"executing", "boolean false"},
       {"scopeFilter", "string return $object->type == 2;"},
       {"modelSlot", "string analysis"},
       {"personaPrompt", "string Be brief"},
       {"watchList", "string "},
       {"memento", "string "},
       {"currentFocus", "string "},
       {"lastExplanation", "string "},
       {"minInterval", "uint32 600"},
       {"maxInterval", "uint32 7200"},
       {"dailyTokenBudget", "uint32 50000"},
       {"tokensUsedToday", "int64 0"},
       {"iteration", "uint32 0"},
       {"consecutiveFailures", "int32 0"},
       {"lastExecutionTime", "int64 0"},
       {"instructions", "(no value)"},
   };
   for (const auto &[attribute, expected] : cases)
      EXPECT_EQ(Read(attribute), expected) << attribute;
   // Skips the six characters of "int64 " to reach the number.
   time_t created = static_cast<time_t>(std::stoll(Read("creationTime").substr(6)));
   EXPECT_LE(std::abs(time(nullptr) - created), 60) << Read("creationTime");
   EXPECT_EQ(Read("modificationTime").substr(0, 6), "int64 ");
}

TEST_F(AIOperatorScriptTest, TheSameObjectShowsALaterRunAndOutlivesTheOperator)
{
   SetTestLLMAnswer(R"({"current_focus": "disk on srv1", "watch_list": "srv1,srv2", "memento": "seen 2",
                                  "explanation": "All quiet", "next_execution_time": 900})");
   // Runs the iteration on this thread, so the report has been applied when the call returns and
   // the answer can be withdrawn.
   ASSERT_TRUE(ExecuteAIOperatorIteration(m_id));
   SetTestLLMAnswer(nullptr);
   const std::pair<const char *, std::string> cases[] = {
       {"iteration", "uint32 1"},          {"currentFocus", "string disk on srv1"}, {"watchList", "string srv1,srv2"},
       {"memento", "string seen 2"},       {"lastExplanation", "string All quiet"}, {"executing", "boolean false"},
       {"consecutiveFailures", "int32 0"},
   };
   for (const auto &[attribute, expected] : cases)
      EXPECT_EQ(Read(attribute), expected) << attribute;
   int64_t last = std::stoll(Read("lastExecutionTime").substr(6));
   int64_t next = std::stoll(Read("nextExecutionTime").substr(6));
   EXPECT_GT(last, 0);
   // The requested 900 lies between the operator's 600 and 7200 and is used unchanged. The real
   // clock runs here, so the start and the report may fall in different seconds; hence the
   // tolerance of 2.
   EXPECT_NEAR(static_cast<double>(next - last), 900.0, 2.0) << "the interval asked for, inside the operator's bounds";

   ASSERT_EQ(DeleteAIOperatorInstance(m_id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(GetAIOperatorInstance(m_id), nullptr);
   // The object was created from a shared pointer and keeps the instance alive after the store has
   // let go of it, so its attributes remain readable.
   EXPECT_EQ(Read("name"), "string capacity") << "the object keeps the deleted operator";
   EXPECT_EQ(Read("memento"), "string seen 2");
}
