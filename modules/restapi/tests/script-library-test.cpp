// The script library from web clients: scripts created, replaced by name,
// renamed with their source replaced and deleted, each change audited and
// mirrored in the library the server runs; refused names change nothing;
// compiling needs no right and reports errors and warnings.
#include "script-api-fixture.h"

#include <ovcore-security-system-rights.h>

#include <ovsl-library.h>

namespace
{
class ScriptLibraryTest : public ScriptApiTest
{
 protected:
   static std::string PathOf(uint32_t id) { return "/v1/script-library/" + std::to_string(id); }

   // The name and source the server's library holds for the script, or
   // "<none>" for a script it does not hold.
   static std::string InLibrary(uint32_t id)
   {
      OVSL_Library *library = GetServerScriptLibrary();
      library->lock();
      const OVSL_LibraryScript *script = library->findScript(id);
      std::string text = "<none>";
      if (script != nullptr)
      {
         String both = String(script->getName()) + L"=" + String(script->getSourceCode());
         char *utf8 = both.getUTF8String();
         text = utf8;
         MemFree(utf8);
      }
      library->unlock();
      return text;
   }

   static bool Listed(const ApiUser &user, uint32_t id, const std::string &name)
   {
      ApiReply list = Get(user, "/v1/script-library");
      size_t index;
      json_t *entry;
      json_array_foreach(list.json.get(), index, entry)
      {
         if ((Integer(entry, "id") == id) && (Text(entry, "name") == name))
            return json_object_get(entry, "code") == nullptr;
      }
      return false;
   }
};
} // namespace

TEST_F(ScriptLibraryTest, AScriptIsCreatedReplacedRenamedAndDeletedWithItsAuditRecords)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   int32_t mark = AuditMark();
   ApiReply created = Post(admin, "/v1/script-library", R"({"name":"Web::Sum","code":"return 1 + 1;"})");
   ASSERT_EQ(created.status, 201) << created.body;
   auto id = static_cast<uint32_t>(Integer(created.json.get(), "id"));
   ASSERT_NE(id, 0u);
   EXPECT_EQ(InLibrary(id), "Web::Sum=return 1 + 1;");
   EXPECT_TRUE(Listed(admin, id, "Web::Sum"));

   ApiReply replaced = Post(admin, "/v1/script-library", R"({"name":"Web::Sum","code":"return 3;"})");
   ASSERT_EQ(replaced.status, 201) << replaced.body;
   EXPECT_EQ(Integer(replaced.json.get(), "id"), id) << "the script of that name keeps its identifier";
   ApiReply details = Get(admin, PathOf(id));
   ASSERT_EQ(details.status, 200);
   EXPECT_EQ(Text(details.json.get(), "name"), "Web::Sum");
   EXPECT_EQ(Text(details.json.get(), "code"), "return 3;");

   ApiReply renamed = Put(admin, PathOf(id), R"({"name":"Web::Total","code":"return 4;"})");
   ASSERT_EQ(renamed.status, 200) << renamed.body;
   EXPECT_EQ(Integer(renamed.json.get(), "id"), id);
   EXPECT_EQ(InLibrary(id), "Web::Total=return 4;");

   EXPECT_EQ(Delete(admin, PathOf(id)).status, 204);
   EXPECT_EQ(InLibrary(id), "<none>");
   EXPECT_EQ(Get(admin, PathOf(id)).status, 404);
   EXPECT_EQ(Delete(admin, PathOf(id)).status, 404);

   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 5u);
   const std::wstring tag = L" [" + std::to_wstring(id) + L"]";
   EXPECT_EQ(rows[0].message, L"Library script Web::Sum" + tag + L" created");
   EXPECT_EQ(rows[0].newValue, L"return 1 + 1;");
   EXPECT_EQ(rows[1].message, L"Library script Web::Sum" + tag + L" modified");
   EXPECT_EQ(rows[1].oldValue, L"return 1 + 1;");
   EXPECT_EQ(rows[1].newValue, L"return 3;");
   EXPECT_EQ(rows[2].message, L"Library script with ID " + std::to_wstring(id) + L" renamed from Web::Sum to Web::Total");
   EXPECT_EQ(rows[3].message, L"Library script Web::Total" + tag + L" modified");
   EXPECT_EQ(rows[4].message, L"Library script Web::Total" + tag + L" deleted");
   for (const AuditRow &row : rows)
   {
      EXPECT_EQ(row.subsystem, L"SYSCFG");
      EXPECT_TRUE(row.success);
      EXPECT_EQ(row.userId, admin.id);
   }
}

TEST_F(ScriptLibraryTest, RefusedNamesFieldsAndIdentifiersChangeNothing)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   ApiReply created = Post(admin, "/v1/script-library", R"({"name":"Web::Kept","code":"return 1;"})");
   ASSERT_EQ(created.status, 201) << created.body;
   auto id = static_cast<uint32_t>(Integer(created.json.get(), "id"));
   ASSERT_EQ(Post(admin, "/v1/script-library", R"({"name":"Web::Other","code":"return 2;"})").status, 201);

   const char *const fields = "Missing or invalid name and/or code fields";
   const struct
   {
      const char *name;
      const char *method;
      std::string path;
      std::string body;
      int status;
      std::string reason;
   } cases[] = {
      {"invalid name", "POST", "/v1/script-library", R"({"name":"two words","code":"return 1;"})", 400, "Invalid script name"},
      {"no code", "POST", "/v1/script-library", R"({"name":"Web::NoCode"})", 400, fields},
      {"code no string", "POST", "/v1/script-library", R"({"name":"Web::NoCode","code":5})", 400, fields},
      {"no body", "POST", "/v1/script-library", "", 400, ""},
      {"rename to an invalid name", "PUT", PathOf(id), R"({"name":"Web::","code":"return 9;"})", 400, "Invalid script name"},
      {"rename to a taken name", "PUT", PathOf(id), R"({"name":"web::other","code":"return 9;"})", 400, "Invalid script name"},
      {"replace without name", "PUT", PathOf(id), R"({"code":"return 9;"})", 400, fields},
      {"identifier 0", "PUT", PathOf(0), R"({"name":"Web::Kept","code":"return 9;"})", 400, ""},
      {"unknown script", "PUT", PathOf(id + 100000), R"({"name":"Web::Kept","code":"return 9;"})", 404, ""},
      {"read identifier 0", "GET", PathOf(0), "", 400, ""},
      {"delete unknown", "DELETE", PathOf(id + 100000), "", 404, ""},
   };
   for (const auto &c : cases)
   {
      ApiReply reply = Request(admin, c.method, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.name;
      EXPECT_EQ(Reason(reply), c.reason) << c.name << ": " << reply.body;
   }
   EXPECT_EQ(InLibrary(id), "Web::Kept=return 1;");
}

TEST_F(ScriptLibraryTest, OnlyScriptManagersReachTheLibrary)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   ApiReply created = Post(admin, "/v1/script-library", R"({"name":"Web::Private","code":"return 1;"})");
   ASSERT_EQ(created.status, 201);
   auto id = static_cast<uint32_t>(Integer(created.json.get(), "id"));

   ApiUser user = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   int32_t mark = AuditMark();
   EXPECT_EQ(Get(user, "/v1/script-library").status, 403);
   EXPECT_EQ(Get(user, PathOf(id)).status, 403);
   EXPECT_EQ(Post(user, "/v1/script-library", R"({"name":"Web::Private","code":"return 2;"})").status, 403);
   EXPECT_EQ(Put(user, PathOf(id), R"({"name":"Web::Private","code":"return 2;"})").status, 403);
   EXPECT_EQ(Delete(user, PathOf(id)).status, 403);
   EXPECT_EQ(InLibrary(id), "Web::Private=return 1;");
   EXPECT_TRUE(AuditSince(mark).empty());
}

TEST_F(ScriptLibraryTest, CompilingNeedsNoRightAndReportsTheErrorAndEveryWarning)
{
   ApiUser anyone = NewUser();
   ApiReply good = Post(anyone, "/v1/script-library/compile", R"({"code":"a = %(1, 2);\nreturn a;"})");
   ASSERT_EQ(good.status, 200) << good.body;
   EXPECT_TRUE(json_is_true(json_object_get(good.json.get(), "success")));
   EXPECT_EQ(json_object_get(good.json.get(), "error"), nullptr);
   json_t *warnings = json_object_get(good.json.get(), "warnings");
   ASSERT_EQ(json_array_size(warnings), 1u) << good.body;
   EXPECT_EQ(Integer(json_array_get(warnings, 0), "lineNumber"), 1);
   EXPECT_NE(Text(json_array_get(warnings, 0), "message"), "<none>");

   ApiReply bad = Post(anyone, "/v1/script-library/compile", R"({"code":"return 1;\nreturn (;"})");
   ASSERT_EQ(bad.status, 200) << bad.body;
   EXPECT_TRUE(json_is_false(json_object_get(bad.json.get(), "success")));
   json_t *error = json_object_get(bad.json.get(), "error");
   EXPECT_EQ(Integer(error, "lineNumber"), 2) << bad.body;
   EXPECT_NE(Text(error, "message"), "<none>");
   EXPECT_EQ(json_array_size(json_object_get(bad.json.get(), "warnings")), 0u);

   ApiReply noCode = Post(anyone, "/v1/script-library/compile", R"({"source":"return 1;"})");
   EXPECT_EQ(noCode.status, 400);
   EXPECT_EQ(Reason(noCode), "Missing or invalid code field");
   EXPECT_EQ(Post(anyone, "/v1/script-library/compile", "").status, 400);
}
