// Server configuration variables from web clients: only visible variables
// are listed, read or changed, a secret's value is never shown nor audited,
// values are stored as given within the column's size, and changes by
// users without the right are refused with a failure record.
#include "core-db-environment.h"
#include "refused-writes.h"
#include "script-api-fixture.h"

#include <ovcore-security-system-rights.h>

#include <ovdb.h>

#include <map>

namespace
{
const wchar_t *const SEEDED_VARIABLES[] = {
   L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,data_type,description,units) "
   L"VALUES ('WebTest.Number','10','20',1,1,'I','A number','seconds')",
   L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,data_type) "
   L"VALUES ('WebTest.Hidden','h','h',0,0,'C')",
   L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,data_type) "
   L"VALUES ('WebTest.Choice','x','y',1,0,'C')",
   L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,data_type) "
   L"VALUES ('WebTest.Password','hunter2','changeme',1,0,'P')",
   L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,data_type) "
   L"VALUES ('WebTest.Odd','o',NULL,1,0,'X')",
   L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,data_type) "
   L"VALUES ('WebTest.Changed','10','20',1,0,'I')",
   L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('WebTest.Choice','x','Ex')",
   L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('WebTest.Choice','y','Why')",
   L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('WebTest.Hidden','h','Hidden value')",
};

class ServerConfigTest : public ScriptApiTest
{
 protected:
   static void SetUpTestSuite()
   {
      ScriptApiTest::SetUpTestSuite();
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      for (const wchar_t *query : SEEDED_VARIABLES)
         ASSERT_TRUE(DBQuery(hdb, query)) << query;
      DBConnectionPoolReleaseConnection(hdb);
      ASSERT_TRUE(LoadConfigCache());
   }

   static std::string PathOf(const std::string &name, const char *tail = "") { return "/v1/server-config/" + name + tail; }

   static std::map<std::string, json_t *> ByName(json_t *array)
   {
      std::map<std::string, json_t *> variables;
      size_t index;
      json_t *variable;
      json_array_foreach(array, index, variable)
      {
         variables[Text(variable, "name")] = variable;
      }
      return variables;
   }

   static std::string Stored(const wchar_t *name)
   {
      char *value = ConfigReadStrUTF8(name, "<none>");
      std::string text = (value != nullptr) ? value : "";
      MemFree(value);
      return text;
   }
};
} // namespace

TEST_F(ServerConfigTest, OnlyVisibleVariablesAreListedWithTheirMetadataAndPossibleValues)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   ApiReply list = Get(admin, "/v1/server-config");
   ASSERT_EQ(list.status, 200) << list.body;
   std::map<std::string, json_t *> variables = ByName(list.json.get());
   EXPECT_EQ(variables.count("WebTest.Hidden"), 0u);
   EXPECT_EQ(variables.count("DBLockStatus"), 0u);

   json_t *number = variables["WebTest.Number"];
   ASSERT_NE(number, nullptr);
   EXPECT_EQ(Text(number, "value"), "10");
   EXPECT_TRUE(json_is_true(json_object_get(number, "needServerRestart")));
   EXPECT_EQ(Text(number, "dataType"), "INTEGER");
   EXPECT_EQ(Text(number, "description"), "A number");
   EXPECT_EQ(Text(number, "defaultValue"), "20");
   EXPECT_EQ(Text(number, "units"), "seconds");
   EXPECT_EQ(json_array_size(json_object_get(number, "possibleValues")), 0u);

   json_t *choice = variables["WebTest.Choice"];
   ASSERT_NE(choice, nullptr);
   EXPECT_EQ(Text(choice, "dataType"), "CHOICE");
   json_t *values = json_object_get(choice, "possibleValues");
   ASSERT_EQ(json_array_size(values), 2u);
   EXPECT_EQ(Text(json_array_get(values, 1), "value"), "y");
   EXPECT_EQ(Text(json_array_get(values, 1), "description"), "Why");

   json_t *odd = variables["WebTest.Odd"];
   ASSERT_NE(odd, nullptr);
   EXPECT_EQ(Text(odd, "dataType"), "STRING");
   EXPECT_TRUE(json_is_null(json_object_get(odd, "defaultValue")));

   // A secret shows no value: by its data type, and by the server's own
   // list of settings that hold one.
   for (const char *secret : {"WebTest.Password", "SNMP.DefaultCommunity"})
   {
      ASSERT_NE(variables[secret], nullptr) << secret;
      EXPECT_EQ(json_object_get(variables[secret], "value"), nullptr) << secret;
      ApiReply details = Get(admin, PathOf(secret));
      EXPECT_EQ(details.status, 200) << secret;
      EXPECT_EQ(json_object_get(details.json.get(), "value"), nullptr) << secret << ": " << details.body;
   }
   EXPECT_EQ(Text(variables["WebTest.Password"], "dataType"), "PASSWORD");

   ApiReply details = Get(admin, PathOf("WebTest.Choice"));
   ASSERT_EQ(details.status, 200);
   EXPECT_EQ(Text(details.json.get(), "value"), "x");
   EXPECT_EQ(json_array_size(json_object_get(details.json.get(), "possibleValues")), 2u);
}

TEST_F(ServerConfigTest, AHiddenOrMissingVariableIsNotFound)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   const struct
   {
      const char *method;
      std::string path;
   } requests[] = {{"GET", PathOf("WebTest.Hidden")},          {"PUT", PathOf("WebTest.Hidden")},
                   {"POST", PathOf("WebTest.Hidden", "/reset")}, {"DELETE", PathOf("WebTest.Hidden")},
                   {"GET", PathOf("WebTest.Missing")},         {"POST", PathOf("WebTest.Missing", "/reset")},
                   {"DELETE", PathOf("WebTest.Missing")}};
   for (const auto &r : requests)
      EXPECT_EQ(Request(admin, r.method, r.path, R"({"value":"changed"})").status, 404) << r.method << " " << r.path;
   EXPECT_EQ(Stored(L"WebTest.Hidden"), "h");
}

TEST_F(ServerConfigTest, AValueIsSetAsGivenResetToItsDefaultAndAVariableCreatedAndDeleted)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   int32_t mark = AuditMark();
   ApiReply set = Put(admin, PathOf("WebTest.Changed"), R"({"value":"not a number"})");
   ASSERT_EQ(set.status, 200) << set.body;
   EXPECT_EQ(Text(set.json.get(), "value"), "not a number");
   EXPECT_EQ(Text(set.json.get(), "dataType"), "INTEGER");
   EXPECT_EQ(Stored(L"WebTest.Changed"), "not a number");

   ApiReply reset = Post(admin, PathOf("WebTest.Changed", "/reset"), "");
   ASSERT_EQ(reset.status, 200) << reset.body;
   EXPECT_EQ(Text(reset.json.get(), "value"), "20");
   EXPECT_EQ(Stored(L"WebTest.Changed"), "20");

   ApiReply created = Put(admin, PathOf("WebTest.New"), R"({"value":"fresh"})");
   ASSERT_EQ(created.status, 200) << created.body;
   EXPECT_EQ(Text(created.json.get(), "value"), "fresh");
   EXPECT_EQ(Text(created.json.get(), "dataType"), "STRING");
   EXPECT_EQ(Delete(admin, PathOf("WebTest.New")).status, 204);
   EXPECT_EQ(Get(admin, PathOf("WebTest.New")).status, 404);
   EXPECT_EQ(Stored(L"WebTest.New"), "<none>");

   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 4u);
   EXPECT_EQ(rows[0].subsystem, L"SYSCFG");
   EXPECT_EQ(rows[0].userId, admin.id);
   EXPECT_EQ(rows[0].message, L"Server configuration variable \"WebTest.Changed\" changed from \"10\" to \"not a number\"");
   EXPECT_EQ(rows[0].oldValue, L"10");
   EXPECT_EQ(rows[0].newValue, L"not a number");
   EXPECT_EQ(rows[1].message, L"Server configuration variable \"WebTest.Changed\" reset to default value \"20\"");
   EXPECT_EQ(rows[1].oldValue, L"not a number");
   EXPECT_EQ(rows[1].newValue, L"20");
   EXPECT_EQ(rows[2].message, L"Server configuration variable \"WebTest.New\" changed from \"\" to \"fresh\"");
   EXPECT_EQ(rows[3].message, L"Server configuration variable \"WebTest.New\" deleted");
}

TEST_F(ServerConfigTest, AChangeTheDatabaseRefusesIsAnsweredAsNotStoredAndLeavesTheValue)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   std::string before = Stored(L"WebTest.Number");
   int32_t mark = AuditMark();
   {
      RefusedValue refused(L"config", L"var_value", L"'refused value'");
      ApiReply set = Put(admin, PathOf("WebTest.Number"), R"({"value":"refused value"})");
      EXPECT_EQ(set.status, 503) << set.body;
      EXPECT_EQ(Reason(set), "Database failure");
      ApiReply created = Put(admin, PathOf("WebTest.Refused"), R"({"value":"refused value"})");
      EXPECT_EQ(created.status, 503) << created.body;
   }
   EXPECT_EQ(Stored(L"WebTest.Number"), before);
   EXPECT_EQ(Stored(L"WebTest.Refused"), "<none>");
   EXPECT_EQ(Text(Get(admin, PathOf("WebTest.Number")).json.get(), "value"), before);
   EXPECT_TRUE(AuditSince(mark).empty());
}

TEST_F(ServerConfigTest, ASecretIsChangedAndResetWithoutItsValuesInTheAuditLog)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   int32_t mark = AuditMark();
   ApiReply set = Put(admin, PathOf("WebTest.Password"), R"({"value":"s3cret-new"})");
   ASSERT_EQ(set.status, 200) << set.body;
   EXPECT_EQ(json_object_get(set.json.get(), "value"), nullptr) << set.body;
   EXPECT_EQ(Stored(L"WebTest.Password"), "s3cret-new");
   EXPECT_EQ(Post(admin, PathOf("WebTest.Password", "/reset"), "").status, 200);
   EXPECT_EQ(Stored(L"WebTest.Password"), "changeme");
   ApiReply community = Put(admin, PathOf("SNMP.DefaultCommunity"), R"({"value":"c0mmunity"})");
   EXPECT_EQ(community.status, 200) << community.body;

   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 3u);
   EXPECT_EQ(rows[0].message, L"Server configuration variable \"WebTest.Password\" changed");
   EXPECT_EQ(rows[1].message, L"Server configuration variable \"WebTest.Password\" reset to default value \"changeme\"");
   EXPECT_EQ(rows[1].newValue, L"changeme");
   EXPECT_EQ(rows[2].message, L"Server configuration variable \"SNMP.DefaultCommunity\" changed");
   for (const AuditRow &row : rows)
   {
      EXPECT_EQ(row.oldValue, L"") << row.message;
      EXPECT_EQ(row.message.find(L"hunter2"), std::wstring::npos);
      EXPECT_EQ(row.message.find(L"s3cret"), std::wstring::npos);
      EXPECT_EQ(row.message.find(L"derode"), std::wstring::npos);
   }
   EXPECT_EQ(rows[0].newValue, L"");
   EXPECT_EQ(rows[2].newValue, L"");
}

TEST_F(ServerConfigTest, NamesAndValuesBeyondTheColumnsAndBadBodiesAreRefused)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   const std::string longest(63, 'n');
   auto value = [](const std::string &text) { return R"({"value":")" + text + R"("})"; };
   std::string emoji;
   for (int i = 0; i < 1000; i++)
      emoji += "\xF0\x9F\x98\x80";
   const struct
   {
      const char *name;
      std::string path;
      std::string body;
      int status;
      const char *reason;
   } cases[] = {
      {"63 characters", PathOf(longest), value("v"), 200, ""},
      {"64 characters", PathOf(longest + "n"), value("v"), 400, "Configuration variable name is too long"},
      {"value of 1999", PathOf("WebTest.Long"), value(std::string(1999, 'v')), 200, ""},
      {"value of 2000", PathOf("WebTest.Long"), value(std::string(2000, 'v')), 400, "Configuration variable value is too long"},
      {"2000 UTF-16 units", PathOf("WebTest.Long"), value(emoji), 400, "Configuration variable value is too long"},
      {"value no string", PathOf("WebTest.Long"), R"({"value":5})", 400, "Field \"value\" is missing or is not a string"},
      {"no value", PathOf("WebTest.Long"), R"({})", 400, "Field \"value\" is missing or is not a string"},
      {"array body", PathOf("WebTest.Long"), R"(["v"])", 400, "Request body must be a JSON object"},
      {"no body", PathOf("WebTest.Long"), "", 400, "Request body must be a JSON object"},
   };
   for (const auto &c : cases)
   {
      ApiReply reply = Put(admin, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.name;
      EXPECT_EQ(Reason(reply), c.reason) << c.name << ": " << reply.body;
   }
   EXPECT_EQ(Stored(L"WebTest.Long"), std::string(1999, 'v'));
   EXPECT_EQ(Get(admin, PathOf(longest + "n")).status, 400);
}

TEST_F(ServerConfigTest, UsersWithoutTheRightReadNothingAndTheirChangesAreAuditedAsRefused)
{
   ApiUser user = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   int32_t mark = AuditMark();
   EXPECT_EQ(Get(user, "/v1/server-config").status, 403);
   EXPECT_EQ(Get(user, PathOf("WebTest.Number")).status, 403);
   EXPECT_TRUE(AuditSince(mark).empty());

   EXPECT_EQ(Put(user, PathOf("WebTest.Number"), R"({"value":"1"})").status, 403);
   EXPECT_EQ(Post(user, PathOf("WebTest.Number", "/reset"), "").status, 403);
   EXPECT_EQ(Delete(user, PathOf("WebTest.Number")).status, 403);
   EXPECT_EQ(Stored(L"WebTest.Number"), "10");
   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 3u);
   EXPECT_EQ(rows[0].message, L"Access denied on setting server configuration variable \"WebTest.Number\"");
   EXPECT_EQ(rows[1].message, L"Access denied on resetting server configuration variable \"WebTest.Number\"");
   EXPECT_EQ(rows[2].message, L"Access denied on deleting server configuration variable \"WebTest.Number\"");
   for (const AuditRow &row : rows)
   {
      EXPECT_FALSE(row.success);
      EXPECT_EQ(row.userId, user.id);
   }
}
