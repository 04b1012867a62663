// The AI assistant's memory from web clients: a user's own notes created,
// listed, read, changed and deleted with their audit records, kept from
// other users; the environment scope and locks for holders of the memory
// right only; the refused scopes and fields.
#include "ai-api-fixture.h"

#include <algorithm>

namespace
{
using AIMemoryApiTest = AIApiTest;

std::string EntryPath(json_int_t id)
{
   return "/v1/ai/memory/" + std::to_string(id);
}

std::vector<json_int_t> ListedIds(const ApiReply &list)
{
   std::vector<json_int_t> ids;
   size_t index;
   json_t *entry;
   json_array_foreach(list.json.get(), index, entry)
   {
      ids.push_back(json_integer_value(json_object_get(entry, "id")));
   }
   return ids;
}

bool Lists(const ApiReply &list, json_int_t id)
{
   std::vector<json_int_t> ids = ListedIds(list);
   return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(AIMemoryApiTest, AUsersNoteIsTheirsToReadChangeAndDelete)
{
   ApiUser owner = NewUser();
   ApiUser other = NewUser();
   int32_t mark = AuditMark();
   ApiReply created = Post(owner, "/v1/ai/memory", R"({"scope": "user", "title": "Pager", "content": "On call on Mondays"})");
   ASSERT_EQ(created.status, 201) << created.body;
   json_int_t id = Integer(created.json.get(), "id");
   EXPECT_EQ(Integer(created.json.get(), "scopeId"), static_cast<json_int_t>(owner.id)) << "no scope identifier: the user's own";
   EXPECT_EQ(Text(created.json.get(), "createdBy"), "human");
   AuditRow row = OnlyAuditRowAfter(mark);
   EXPECT_EQ(row.subsystem, L"AI");
   EXPECT_TRUE(row.success);
   EXPECT_EQ(row.message, L"AI memory entry [" + std::to_wstring(id) + L"] created");

   EXPECT_TRUE(Lists(Get(owner, "/v1/ai/memory?scope=USER"), id)) << "scope names ignore case";
   EXPECT_TRUE(Lists(Get(owner, "/v1/ai/memory"), id));
   EXPECT_FALSE(Lists(Get(owner, "/v1/ai/memory?scope=user&scopeId=" + std::to_string(other.id)), id));
   EXPECT_FALSE(Lists(Get(other, "/v1/ai/memory"), id));
   EXPECT_EQ(Get(owner, EntryPath(id)).body, created.body);
   ApiReply hidden = Get(other, EntryPath(id));
   EXPECT_EQ(hidden.status, 404);
   EXPECT_EQ(Reason(hidden), "Memory entry not found");

   mark = AuditMark();
   EXPECT_EQ(Request(other, "PATCH", EntryPath(id), R"({"title": "Mine"})").status, 403);
   EXPECT_EQ(Request(other, "DELETE", EntryPath(id)).status, 403);
   std::vector<AuditRow> refused = ReadAuditRowsAfter(mark);
   ASSERT_EQ(refused.size(), 2u);
   EXPECT_FALSE(refused[0].success);
   EXPECT_EQ(refused[0].message, L"Access denied on changing AI memory entry [" + std::to_wstring(id) + L"]");
   EXPECT_EQ(refused[1].message, L"Access denied on deleting AI memory entry [" + std::to_wstring(id) + L"]");

   ASSERT_EQ(Post(owner, "/v1/ai/memory", R"({"scope": "user", "title": "Desk", "content": "Room 4"})").status, 201);
   ApiReply clash = Request(owner, "PATCH", EntryPath(id), R"({"title": "Desk"})");
   EXPECT_EQ(clash.status, 409);
   EXPECT_EQ(Reason(clash).rfind("Entry with this title already exists", 0), 0u) << Reason(clash);

   mark = AuditMark();
   ApiReply changed = Request(owner, "PATCH", EntryPath(id), R"({"content": "On call on Tuesdays"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Text(changed.json.get(), "content"), "On call on Tuesdays");
   EXPECT_EQ(Text(changed.json.get(), "title"), "Pager");
   EXPECT_EQ(OnlyAuditRowAfter(mark).message, L"AI memory entry [" + std::to_wstring(id) + L"] modified");

   mark = AuditMark();
   EXPECT_EQ(Request(owner, "DELETE", EntryPath(id)).status, 204);
   EXPECT_EQ(OnlyAuditRowAfter(mark).message, L"AI memory entry [" + std::to_wstring(id) + L"] deleted");
   EXPECT_EQ(Get(owner, EntryPath(id)).status, 404);
   EXPECT_EQ(Request(owner, "DELETE", EntryPath(id)).status, 404);
}

TEST_F(AIMemoryApiTest, TheEnvironmentAndLocksNeedTheMemoryRight)
{
   ApiUser plain = NewUser();
   ApiUser keeper = NewUser(SYSTEM_ACCESS_MANAGE_AI_MEMORY);
   int32_t mark = AuditMark();
   ApiReply environment = Post(plain, "/v1/ai/memory", R"({"scope": "environment", "title": "Sites", "content": "Two"})");
   EXPECT_EQ(environment.status, 403);
   EXPECT_EQ(Reason(environment), "Access denied");
   ApiReply locked = Post(plain, "/v1/ai/memory", R"({"scope": "user", "title": "Mine", "content": "x", "locked": "true"})");
   EXPECT_EQ(locked.status, 403);
   EXPECT_EQ(Reason(locked), R"(Locking memory entries requires "Manage AI memory" right)");
   std::vector<AuditRow> refused = ReadAuditRowsAfter(mark);
   ASSERT_EQ(refused.size(), 2u);
   EXPECT_FALSE(refused[0].success);
   EXPECT_EQ(refused[0].message, L"Access denied on creating AI memory entry");

   ApiReply kept =
       Post(keeper, "/v1/ai/memory", R"({"scope": "environment", "scopeId": 9, "title": "Sites", "content": "Two", "locked": 1})");
   ASSERT_EQ(kept.status, 201) << kept.body;
   EXPECT_EQ(Integer(kept.json.get(), "scopeId"), 0);
   EXPECT_TRUE(json_is_true(json_object_get(kept.json.get(), "locked")));
   EXPECT_EQ(Get(plain, EntryPath(Integer(kept.json.get(), "id"))).status, 200) << "everyone reads the environment";
   ApiReply unlock = Request(plain, "PATCH", EntryPath(Integer(kept.json.get(), "id")), R"({"locked": false})");
   EXPECT_EQ(unlock.status, 403);
}

TEST_F(AIMemoryApiTest, BadScopesAndFieldsAreRefused)
{
   ApiUser user = NewUser();
   ExpectAnswers({
       {"unknown scope", &user, "GET", "/v1/ai/memory?scope=galaxy", "", 400, "Invalid scope"},
       {"no body", &user, "POST", "/v1/ai/memory", "", 400, "Request body is required"},
       {"no scope", &user, "POST", "/v1/ai/memory", R"({"title": "t"})", 400, "Invalid or missing scope"},
       {"scope no text", &user, "POST", "/v1/ai/memory", R"({"scope": 1, "title": "t"})", 400, "Invalid or missing scope"},
       {"no title", &user, "POST", "/v1/ai/memory", R"({"scope": "user", "content": "c"})", 400,
        "Title must be between 1 and 127 bytes long"},
       {"no such object", &user, "POST", "/v1/ai/memory", R"({"scope": "object", "scopeId": 4000000000, "title": "t"})", 400,
        "Object not found"},
       {"change without body", &user, "PATCH", EntryPath(1), "", 400, "Request body is required"},
       {"entry 0", &user, "GET", EntryPath(0), "", 404, "Memory entry not found"},
   });
}
} // namespace
