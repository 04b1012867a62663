// The AI assistant's catalogue of skills and functions from web clients,
// and the disabled list changed by holders of the management right: a
// registered function shown disabled, a name nothing registers shown
// apart, each change audited and stored on either database; the refused
// fields and rights.
#include "ai-api-fixture.h"

#include <ovcore-ai-functions.h>
#include <ovcore-ai-skills.h>

namespace
{
// Adds one skill and one function with known names to the process, so that the tests can look for
// them in the catalogue whatever else is registered there.
class AISkillsTest : public AIApiTest
{
 protected:
   // Hides the base class's static method of the same name, so the base set-up has to be called
   // explicitly, and on each run. The registration below it lasts for the whole process and is
   // guarded by a static flag, as the suite's set-up can run again when tests are repeated.
   static void SetUpTestSuite()
   {
      AIApiTest::SetUpTestSuite();
      static bool registered = false;
      if (registered)
         return;
      registered = true;
      RegisterAIAssistantSkill("web-test-skill", "Looks after the web farm", "You look after the web farm.");
      // The handler's fixed answer "3" is not looked at by the tests; they read the metadata, such
      // as the parameter "site", which the catalogue shows as the first element of "parameters".
      RegisterAIAssistantFunction("web-test-function", "Counts web servers", {{"site", "The site"}},
                                  [](json_t *, uint32_t) { return std::string("3"); });
   }

   // The element of the catalogue's list whose "name" is this, or null.
   static json_t *Named(const ApiReply &catalogue, const char *list, const char *name)
   {
      size_t index;
      json_t *element;
      // The element returned is borrowed from the reply's document, so it may be used only while
      // that reply is alive and not reassigned. Jansson gives a missing list the size 0, so the
      // loop then does not run and the result is null as well.
      json_array_foreach(json_object_get(catalogue.json.get(), list), index, element)
      {
         if (Text(element, "name") == name)
            return element;
      }
      return nullptr;
   }
};

TEST_F(AISkillsTest, TheCatalogueShowsWhatIsDisabledAndNamesNothingRegisters)
{
   ApiUser manager = NewUser(SYSTEM_ACCESS_AI_CONFIGURATION);
   // Either right opens the catalogue: this user reads it first and the manager reads it later.
   // Changing the disabled list takes the manager's right, as the refusals in the next test show.
   ApiUser assisted = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   ApiReply catalogue = Get(assisted, "/v1/ai/skills-and-functions");
   ASSERT_EQ(catalogue.status, 200) << catalogue.body;
   json_t *skill = Named(catalogue, "skills", "web-test-skill");
   ASSERT_NE(skill, nullptr) << catalogue.body;
   EXPECT_EQ(Text(skill, "description"), "Looks after the web farm");
   json_t *function = Named(catalogue, "functions", "web-test-function");
   ASSERT_NE(function, nullptr);
   // The member must be present as an explicit false; json_is_false does not accept a missing one.
   EXPECT_TRUE(json_is_false(json_object_get(function, "disabled")));
   EXPECT_EQ(Text(json_array_get(json_object_get(function, "parameters"), 0), "name"), "site");

   // Taken just before the two requests, so that exactly their two records are read back.
   int32_t mark = AuditMark();
   EXPECT_EQ(Post(manager, "/v1/ai/disabled-items", R"({"type": "F", "name": "web-test-function"})").status, 204);
   // Nothing registers this name, and the request is still accepted: the disabled list does not
   // require its entries to exist.
   EXPECT_EQ(Post(manager, "/v1/ai/disabled-items", R"({"type": "S", "name": "web-retired-skill"})").status, 204);
   std::vector<AuditRow> added = ReadAuditRowsAfter(mark);
   // Has to stop the test on a mismatch, because the elements are indexed right after it. The
   // records come in the order of the requests: the function first, then the skill.
   ASSERT_EQ(added.size(), 2u);
   EXPECT_EQ(added[0].subsystem, L"SYSCFG");
   EXPECT_EQ(added[0].userId, manager.id);
   EXPECT_EQ(added[0].message, L"AI function \"web-test-function\" added to disabled list");
   EXPECT_EQ(added[1].message, L"AI skill \"web-retired-skill\" added to disabled list");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ai_disabled_items WHERE item_name='web-test-function' AND item_type='F'"), L"1");

   // The assignment replaces the first reply, into whose document "skill" and "function" point, so
   // neither is used from here on.
   catalogue = Get(manager, "/v1/ai/skills-and-functions");
   ASSERT_EQ(catalogue.status, 200);
   // Should the function be missing, Named gives null, json_object_get passes the null on and the
   // expectation fails without a crash.
   EXPECT_TRUE(json_is_true(json_object_get(Named(catalogue, "functions", "web-test-function"), "disabled")));
   json_t *extra = Named(catalogue, "disabledExtras", "web-retired-skill");
   ASSERT_NE(extra, nullptr) << catalogue.body;
   EXPECT_EQ(Text(extra, "type"), "S");
   // The two entries were added alike but are shown differently: the registered function carries
   // its flag in "functions", while the unregistered skill can appear only among the extras.
   EXPECT_EQ(Named(catalogue, "disabledExtras", "web-test-function"), nullptr) << "a registered name is no extra";

   // A new mark keeps the two records of the additions out of the count below.
   mark = AuditMark();
   EXPECT_EQ(Request(manager, "DELETE", "/v1/ai/disabled-items/F/web-test-function").status, 204);
   EXPECT_EQ(Request(manager, "DELETE", "/v1/ai/disabled-items/S/web-retired-skill").status, 204);
   std::vector<AuditRow> removed = ReadAuditRowsAfter(mark);
   ASSERT_EQ(removed.size(), 2u);
   EXPECT_EQ(removed[0].message, L"AI function \"web-test-function\" removed from disabled list");
   catalogue = Get(manager, "/v1/ai/skills-and-functions");
   EXPECT_TRUE(json_is_false(json_object_get(Named(catalogue, "functions", "web-test-function"), "disabled")));
   // Once enabled again, the unregistered name disappears from the catalogue, whereas the
   // registered function stays listed with its flag back to false.
   EXPECT_EQ(Named(catalogue, "disabledExtras", "web-retired-skill"), nullptr);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ai_disabled_items WHERE item_name='web-test-function'"), L"0");
}

TEST_F(AISkillsTest, BadItemsAndMissingRightsAreRefusedWithoutRecord)
{
   ApiUser manager = NewUser(SYSTEM_ACCESS_AI_CONFIGURATION);
   ApiUser assisted = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   // Holds a third AI right, so the refusal of the catalogue shows that not just any AI right
   // opens it.
   ApiUser plain = NewUser(SYSTEM_ACCESS_MANAGE_AI_MEMORY);
   // Shared by the requests that carry the type in the body. The DELETE requests carry it in the
   // path and are refused with a different wording.
   const std::string typeReason = R"(Invalid or missing "type" field (must be "S" or "F"))";
   int32_t mark = AuditMark();
   // "SF" starts with a valid letter and is refused all the same, so the type has to be compared
   // as a whole, and "s" and "f" show that case counts. The requests refused with 403 are
   // otherwise well formed, which leaves the missing right as the reason.
   ExpectAnswers({
       {"two letters", &manager, "POST", "/v1/ai/disabled-items", R"({"type": "SF", "name": "x"})", 400, typeReason},
       {"lower case", &manager, "POST", "/v1/ai/disabled-items", R"({"type": "s", "name": "x"})", 400, typeReason},
       {"no type", &manager, "POST", "/v1/ai/disabled-items", R"({"name": "x"})", 400, typeReason},
       {"no name", &manager, "POST", "/v1/ai/disabled-items", R"({"type": "S", "name": ""})", 400, R"(Invalid or missing "name" field)"},
       {"no body", &manager, "POST", "/v1/ai/disabled-items", "", 400, ""},
       {"other letter", &manager, "DELETE", "/v1/ai/disabled-items/X/x", "", 400, R"(Invalid item type (must be "S" or "F"))"},
       {"lower-case letter", &manager, "DELETE", "/v1/ai/disabled-items/f/x", "", 400, R"(Invalid item type (must be "S" or "F"))"},
       {"assistant right only: add", &assisted, "POST", "/v1/ai/disabled-items", R"({"type": "S", "name": "x"})", 403, ""},
       {"assistant right only: remove", &assisted, "DELETE", "/v1/ai/disabled-items/S/x", "", 403, ""},
       {"neither right: catalogue", &plain, "GET", "/v1/ai/skills-and-functions", "", 403, ""},
   });
   // One mark covers the whole list, so a record written by any of the refused requests fails
   // here.
   EXPECT_TRUE(ReadAuditRowsAfter(mark).empty());
}
} // namespace
