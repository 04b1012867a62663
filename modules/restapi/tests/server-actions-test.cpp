// Server actions over HTTP: the registry behind its rights, names kept
// unique, an action a policy rule runs kept from deletion, and a creation
// whose configuration is refused leaving no action behind.
#include "event-server-fixture.h"
#include "registry-test-support.h"

#include <ovcore-security-system-rights.h>

namespace
{
size_t ActionCount()
{
   json_t *actions = GetActions();
   size_t count = json_array_size(actions);
   json_decref(actions);
   return count;
}
} // namespace

class ServerActionApiTest : public EventServerTest
{
 protected:
   void SetUp() override
   {
      m_manager = NewUser(SYSTEM_ACCESS_MANAGE_ACTIONS);
      m_reader = NewUser(SYSTEM_ACCESS_EPP);
      m_stranger = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   }

   uint32_t create(const std::string &body)
   {
      ApiReply reply = Post(m_manager, "/v1/server-actions", body);
      EXPECT_EQ(reply.status, 201) << body << ": " << reply.body;
      return static_cast<uint32_t>(Number(reply.json.get(), "id"));
   }
   static std::string path(uint32_t id) { return "/v1/server-actions/" + std::to_string(id); }

   ApiUser m_manager;
   ApiUser m_reader;
   ApiUser m_stranger;
};

TEST_F(ServerActionApiTest, ActionsAreReadWithEitherRightAndChangedOnlyWithTheManagementRight)
{
   AuditTrail created;
   uint32_t id = create(R"({"name":"Page the operator","type":3,"isDisabled":false,"recipientAddress":"ops","data":"%m"})");
   ASSERT_NE(id, 0u);
   created.expectOne(m_manager, true, L"Server action " + std::to_wstring(id) + L" created");
   uint32_t other = create(R"({"name":"Other"})");

   ExpectAnswers({
       {&m_stranger, "GET", "/v1/server-actions", "", 403, ""},
       {&m_stranger, "GET", path(id), "", 403, ""},
       {&m_reader, "POST", "/v1/server-actions", R"({"name":"Mine"})", 403, ""},
       {&m_reader, "PUT", path(id), R"({"data":"x"})", 403, ""},
       {&m_reader, "DELETE", path(id), "", 403, ""},
       {&m_reader, "GET", "/v1/server-actions/0", "", 400, ""},
       {&m_reader, "GET", "/v1/server-actions/4000000000", "", 404, ""},
       {&m_manager, "POST", "/v1/server-actions", "", 400, ""},
       {&m_manager, "POST", "/v1/server-actions", R"({"type":1})", 400, "Missing or invalid name field"},
       {&m_manager, "POST", "/v1/server-actions", R"({"name":"page THE operator"})", 409, "Action with this name already exists"},
       {&m_manager, "PUT", path(other), R"({"name":"Page the operator"})", 409, "Action with this name already exists"},
       {&m_manager, "PUT", "/v1/server-actions/4000000000", "{}", 404, ""},
       {&m_manager, "PUT", path(id), "", 400, ""},
       {&m_manager, "PUT", path(id), R"({"type":42})", 500, "Database failure"},
       {&m_manager, "POST", "/v1/server-actions", R"({"name":"Mail nobody","type":3,"notificationChannelName":"nowhere"})", 400,
        "Notification channel \"nowhere\" does not exist"},
       {&m_manager, "PUT", path(id), R"({"notificationChannelName":"nowhere"})", 400, "Notification channel \"nowhere\" does not exist"},
       {&m_manager, "DELETE", "/v1/server-actions/4000000000", "", 404, ""},
   });

   ApiReply read = Get(m_reader, path(id));
   ASSERT_EQ(read.status, 200) << read.body;
   EXPECT_EQ(Text(read.json.get(), "name"), "Page the operator");
   EXPECT_EQ(Number(read.json.get(), "type"), 3);
   EXPECT_EQ(Text(read.json.get(), "recipientAddress"), "ops");
   EXPECT_TRUE(json_is_false(json_object_get(read.json.get(), "isDisabled")));
   EXPECT_EQ(json_array_size(Get(m_reader, "/v1/server-actions").json.get()), ActionCount());

   AuditTrail updated;
   ApiReply changed = Request(m_manager, "PUT", path(id), R"({"data":"changed"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Text(changed.json.get(), "message"), "changed") << "a notification's data is its message";
   std::vector<AuditRow> rows = updated.rows();
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].message.rfind(L"Server action " + std::to_wstring(id) + L" updated", 0), 0u) << Narrow(rows[0].message.c_str());
   EXPECT_NE(rows[0].oldValue.find(L"%m"), std::wstring::npos);
   EXPECT_NE(rows[0].newValue.find(L"changed"), std::wstring::npos);

   AuditTrail deleted;
   EXPECT_EQ(Request(m_manager, "DELETE", path(id)).status, 204);
   deleted.expectOne(m_manager, true, L"Server action " + std::to_wstring(id) + L" deleted");
   EXPECT_EQ(Get(m_reader, path(id)).status, 404);
   EXPECT_EQ(Request(m_manager, "DELETE", path(other)).status, 204);
}

TEST_F(ServerActionApiTest, OnlyANameGivesAnActionWithDefaults)
{
   ApiReply reply = Post(m_manager, "/v1/server-actions", R"({"name":"Bare"})");
   ASSERT_EQ(reply.status, 201) << reply.body;
   EXPECT_EQ(Text(reply.json.get(), "name"), "Bare");
   EXPECT_EQ(Number(reply.json.get(), "type"), ACTION_EXEC);
   EXPECT_TRUE(json_is_true(json_object_get(reply.json.get(), "isDisabled"))) << reply.body;
   EXPECT_NE(GetAction(static_cast<uint32_t>(Number(reply.json.get(), "id"))), nullptr);
}

// The configuration is refused after the action was made, for an unknown
// type or by the database: the action is deleted again and the refusal
// answered, never a 201 for an action left with default settings.
TEST_F(ServerActionApiTest, ARefusedConfigurationLeavesNoActionBehind)
{
   size_t count = ActionCount();
   AuditTrail trail;
   RefusedValue refused(L"actions", L"action_data", L"'refused'");
   for (const char *body :
        {R"({"name":"Half made","type":99})", R"({"name":"Half made","type":-1,"data":"x"})", R"({"name":"Half made","data":"refused"})"})
   {
      ApiReply reply = Post(m_manager, "/v1/server-actions", body);
      EXPECT_EQ(reply.status, 500) << body << ": " << reply.body;
      EXPECT_EQ(Reason(reply), "Database failure") << body;
      EXPECT_EQ(FindActionIdByName(L"Half made"), 0u) << body;
      EXPECT_EQ(QueryValue(L"SELECT count(*) FROM actions WHERE action_name='Half made'"), L"0") << body;
   }
   EXPECT_EQ(ActionCount(), count);
   EXPECT_TRUE(trail.rows().empty()) << "no creation is audited";
}

TEST_F(ServerActionApiTest, AnActionARuleRunsIsNotDeleted)
{
   uint32_t id = create(R"({"name":"Run by a rule"})");
   ApiUser editor = NewUser(SYSTEM_ACCESS_EPP);
   ApiReply chain = Post(editor, "/v1/event-processing-policy/chains",
                         R"({"name":"With action","accessList":[{"userId":)" + std::to_string(editor.id) + R"(,"accessRights":3}]})");
   ASSERT_EQ(chain.status, 201) << chain.body;
   std::string chainPath = "/v1/event-processing-policy/chains/" + std::to_string(Number(chain.json.get(), "id"));
   std::string version = std::to_string(Number(Get(editor, chainPath).json.get(), "version"));
   ApiReply rules = Request(editor, "PUT", chainPath + "/rules",
                            R"({"rules":[{"guid":"0c5b3a4e-1d2f-4e6a-9b7c-0000000000a1","actions":[{"id":)" + std::to_string(id) +
                                R"(}]}],"version":)" + version + "}");
   ASSERT_EQ(rules.status, 200) << rules.body;
   ASSERT_TRUE(GetEventProcessingPolicy()->isActionInUse(id));

   ApiReply refused = Request(m_manager, "DELETE", path(id));
   EXPECT_EQ(refused.status, 409);
   EXPECT_EQ(Reason(refused), "Action is used in event processing policy");
   EXPECT_NE(GetAction(id), nullptr);
}
