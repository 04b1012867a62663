// Saved prompts from web clients: created, listed by name, read, changed and
// deleted by their owner, stored in their table on either database; another
// user's prompt neither read, changed nor deleted; the refused fields.
#include "ai-api-fixture.h"

namespace
{
// The id is put into the path unchecked, so the helper also builds the paths that are to be
// refused: PromptPath(0) gives "/v1/ai/saved-prompts/0", expected as 400, and 999999 an id
// expected as 404.
std::string PromptPath(json_int_t id)
{
   return "/v1/ai/saved-prompts/" + std::to_string(id);
}

using AISavedPromptTest = AIApiTest;

TEST_F(AISavedPromptTest, APromptIsKeptForItsOwnerOnly)
{
   ApiUser owner = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   ApiUser other = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   // The apostrophes in the description and the text must come back unchanged; the description is
   // checked directly below, the text through the comparison of whole bodies further down.
   ApiReply created =
       Post(owner, "/v1/ai/saved-prompts", R"({"name": "weekly", "description": "Monday's", "promptText": "Summarise the week's alarms"})");
   ASSERT_EQ(created.status, 201) << created.body;
   json_int_t id = Integer(created.json.get(), "id");
   EXPECT_NE(id, 0);
   EXPECT_EQ(Text(created.json.get(), "description"), "Monday's");
   // An optional field of the wrong type does not refuse the request: the number 7 is dropped and
   // the prompt created, while a number as promptText is answered 400.
   ApiReply plain = Post(owner, "/v1/ai/saved-prompts", R"({"name": "disk", "promptText": "Which disks fill up?", "description": 7})");
   ASSERT_EQ(plain.status, 201) << plain.body;
   // json_is_null is false for a null pointer, so the reply must carry the member with an explicit
   // null; leaving it out would fail here.
   EXPECT_TRUE(json_is_null(json_object_get(plain.json.get(), "description"))) << "a description that is no text is none";
   // This prompt has to exist before the owner lists, or the exact comparison below would not show
   // that other users' prompts are left out.
   ASSERT_EQ(Post(other, "/v1/ai/saved-prompts", R"({"name": "another's", "promptText": "x"})").status, 201);

   ApiReply list = Get(owner, "/v1/ai/saved-prompts");
   ASSERT_EQ(list.status, 200) << list.body;
   // "weekly" was created first, yet "disk" is expected first, because the list is ordered by
   // name. The next check relies on that order when it takes element 0 as "disk".
   EXPECT_EQ(ListedTexts(list, "name"), (std::vector<std::string>{"disk", "weekly"}));
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(list.json.get(), 0), "description"))) << list.body;
   ApiReply read = Get(owner, PromptPath(id));
   ASSERT_EQ(read.status, 200);
   EXPECT_EQ(read.body, created.body);

   // Another user's prompt is answered as if it did not exist.
   EXPECT_EQ(Get(other, PromptPath(id)).status, 404);
   // The body is complete, so the 404 comes from the ownership of the prompt and not from a
   // missing field, which would give 400.
   EXPECT_EQ(Request(other, "PUT", PromptPath(id), R"({"name": "taken", "promptText": "y"})").status, 404);
   EXPECT_EQ(Request(other, "DELETE", PromptPath(id)).status, 404);
   // The statuses alone do not prove that nothing happened; the owner reads the prompt again to
   // see that neither the change nor the deletion took effect.
   EXPECT_EQ(Text(Get(owner, PromptPath(id)).json.get(), "name"), "weekly");

   // The description is left out here on purpose of the check below: PUT replaces the whole
   // prompt, so "Monday's" becomes null instead of being kept.
   ApiReply changed = Request(owner, "PUT", PromptPath(id), R"({"name": "weekly-2", "promptText": "Summarise the week"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Integer(changed.json.get(), "id"), id);
   ApiReply reread = Get(owner, PromptPath(id));
   EXPECT_EQ(Text(reread.json.get(), "name"), "weekly-2");
   EXPECT_EQ(Text(reread.json.get(), "promptText"), "Summarise the week");
   EXPECT_TRUE(json_is_null(json_object_get(reread.json.get(), "description"))) << "a change without description clears it";

   EXPECT_EQ(Request(owner, "DELETE", PromptPath(id)).status, 204);
   EXPECT_EQ(Get(owner, PromptPath(id)).status, 404);
   EXPECT_EQ(ListedTexts(Get(owner, "/v1/ai/saved-prompts"), "name"), std::vector<std::string>{"disk"});
   // Asks the table itself, since the 404 above only shows what the API answers. QueryValue
   // returns text, hence the comparison with L"0".
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM ai_saved_prompts WHERE id=" + std::to_wstring(id)).c_str()), L"0");

   // A deleted prompt and one that never was are not there to change.
   for (json_int_t missing : {id, json_int_t(999999)})
   {
      ApiReply put = Request(owner, "PUT", PromptPath(missing), R"({"name": "ghost", "promptText": "z"})");
      EXPECT_EQ(put.status, 404) << missing << " " << put.body;
      EXPECT_EQ(Request(owner, "DELETE", PromptPath(missing)).status, 404) << missing;
   }
   // A change must not turn into an insert when its id is unknown. The count is not limited to one
   // user, so a row created under any owner would show.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ai_saved_prompts WHERE name='ghost'"), L"0");
}

TEST_F(AISavedPromptTest, ANameLongerThanItsColumnIsCutAlikeOnEitherDatabase)
{
   ApiUser owner = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   std::string name(200, 'n');
   ApiReply created = Post(owner, "/v1/ai/saved-prompts", R"({"name": ")" + name + R"(", "promptText": "p"})");
   ASSERT_EQ(created.status, 201) << created.body;
   // Of the 200 letters the first 127 stay and 73 are dropped, without an error. The reply must
   // already show the cut name, so that a client sees the same value now and on a later read.
   EXPECT_EQ(Text(created.json.get(), "name"), name.substr(0, 127));
   EXPECT_EQ(Text(Get(owner, PromptPath(Integer(created.json.get(), "id"))).json.get(), "name"), name.substr(0, 127));
}

TEST_F(AISavedPromptTest, MissingFieldsAndRightsAreRefused)
{
   ApiUser owner = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   // This user holds another AI right instead of none, so the 403 answers show that the
   // configuration right does not include the use of saved prompts.
   ApiUser unassisted = NewUser(SYSTEM_ACCESS_AI_CONFIGURATION);
   // The owner has created no prompt in this test, so the 400 for the change of prompt 5 means
   // that the fields are checked before the prompt is looked up. Identifier 0 is refused as
   // invalid with 400, unlike an unknown one, which gives 404.
   ExpectAnswers({
       {"no body", &owner, "POST", "/v1/ai/saved-prompts", "", 400, ""},
       {"no name", &owner, "POST", "/v1/ai/saved-prompts", R"({"promptText": "p"})", 400, R"(Missing or empty "name" field)"},
       {"empty name", &owner, "POST", "/v1/ai/saved-prompts", R"({"name": "", "promptText": "p"})", 400,
        R"(Missing or empty "name" field)"},
       {"no text", &owner, "POST", "/v1/ai/saved-prompts", R"({"name": "n", "promptText": 1})", 400,
        R"(Missing or empty "promptText" field)"},
       {"change without text", &owner, "PUT", PromptPath(5), R"({"name": "n"})", 400, R"(Missing or empty "promptText" field)"},
       {"prompt 0", &owner, "GET", PromptPath(0), "", 400, ""},
       {"delete prompt 0", &owner, "DELETE", PromptPath(0), "", 400, ""},
       {"without the right: list", &unassisted, "GET", "/v1/ai/saved-prompts", "", 403, ""},
       {"without the right: create", &unassisted, "POST", "/v1/ai/saved-prompts", R"({"name": "n", "promptText": "p"})", 403, ""},
   });
}
} // namespace
