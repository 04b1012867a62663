// Actions on one object through the web API: agent commands and
// screenshots on the test agent, dashboard element scripts, text expansion
// with and without the right to run script macros, management state,
// decommissioning and Wake-on-LAN caught on a socket of the test.
#include "magic-packet-receiver.h"
#include "object-operations-fixture.h"
#include "test-agent-actions.h"
#include "test-agent.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-dashboard.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-template.h>
#include <ovcore-nodes-node.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovsl-library.h>

#include <csignal>
#include <mutex>

namespace
{
std::mutex s_recordedLock;
std::vector<std::wstring> s_recordedArguments;

// Keeps the argument list the server sent, for the test to compare.
TestAgentActionRegistration s_recordAction(L"Test.Record", [](TestAgentSession &, const StringList &args, TestAgentActionOutput &) {
   std::lock_guard<std::mutex> guard(s_recordedLock);
   s_recordedArguments.clear();
   for (int i = 0; i < args.size(); i++)
      s_recordedArguments.push_back(args.get(i));
   return static_cast<uint32_t>(ERR_SUCCESS);
});

std::vector<std::wstring> RecordedArguments()
{
   std::lock_guard<std::mutex> guard(s_recordedLock);
   return s_recordedArguments;
}

class ObjectActionsTest : public ObjectOperationsTest
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      actor = NewUser();
      site = insert(std::make_shared<Container>(L"action site"), g_infrastructureServiceRoot);
      site->setUserAccess(actor.id, ALL_OBJECT_RIGHTS);
   }
   void TearDown() override { agent.stop(); }

   std::shared_ptr<Node> agentNode()
   {
      EXPECT_TRUE(agent.start());
      auto node = insert(std::make_shared<Node>(L"agent host", InetAddress::LOOPBACK, 0), site);
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(agent.port());
      return node;
   }

   static void addLibraryScript(const wchar_t *name, const wchar_t *source)
   {
      static OVSL_ServerEnv env;
      static uint32_t nextId = 7000;
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(++nextId, uuid::generate(), name, MemCopyStringW(source), &env));
   }

   ApiUser actor;
   std::shared_ptr<Container> site;
   TestAgent agent;
};

TEST_F(ObjectActionsTest, AgentCommandExpandsMacrosAndInputFieldsIntoItsArguments)
{
   auto node = agentNode();
   int32_t mark = GetLastAuditRecordId();
   ApiReply reply = Post(actor, path(*node, "/execute-agent-command"),
                         R"({"command":"Test.Record %n %(in:target) fixed","inputFields":{"target":"eth0"},"alarmId":987654})");
   EXPECT_EQ(reply.status, 201) << reply.body;
   EXPECT_EQ(RecordedArguments(), (std::vector<std::wstring>{L"agent", L"host", L"eth0", L"fixed"}));
   EXPECT_EQ(auditMessages(mark),
             std::vector<std::wstring>{L"Executed agent command \"Test.Record\" on object agent host [" + std::to_wstring(node->getId()) + L"]"});

   ApiReply unknown = Post(actor, path(*node, "/execute-agent-command"), R"({"command":"No.Such.Action"})");
   EXPECT_EQ(unknown.status, 500);
   EXPECT_EQ(Reason(unknown), "Agent error");
}

TEST_F(ObjectActionsTest, AgentCommandRefusals)
{
   auto node = agentNode();
   auto iface = insert(std::make_shared<Interface>(L"eth9", node->getId(), 0), node);
   ApiUser reader = NewUser();
   node->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   struct Case
   {
      const ApiUser &user;
      std::string path;
      std::string body;
      int status;
      const char *reason;
   };
   const Case cases[] = {
       {actor, "/v1/objects/0/execute-agent-command", R"({"command":"x"})", 400, "Invalid object ID"},
       {actor, path(*iface, "/execute-agent-command"), R"({"command":"x"})", 404, ""},
       {reader, path(*node, "/execute-agent-command"), R"({"command":"x"})", 403, ""},
       {actor, path(*node, "/execute-agent-command"), R"({"command":5})", 400, "Command is missing"},
       {actor, path(*node, "/execute-agent-command"), "", 400, ""},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(c.user, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.path << " " << c.body;
   }
}

TEST_F(ObjectActionsTest, ScreenshotIsThePngTheAgentTook)
{
   auto node = agentNode();
   ApiReply console = Get(actor, path(*node, "/take-screenshot"));
   EXPECT_EQ(console.status, 200);
   EXPECT_NE(console.headers.find("Content-Type: image/png"), std::string::npos) << console.headers;
   EXPECT_EQ(console.body, "PNG:Console");
   EXPECT_EQ(Get(actor, path(*node, "/take-screenshot?sessionName=desk%202")).body, "PNG:desk 2");

   ApiUser reader = NewUser();
   node->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   EXPECT_EQ(Get(reader, path(*node, "/take-screenshot")).status, 403);
   EXPECT_EQ(Get(actor, path(*site, "/take-screenshot")).status, 400);
}

TEST_F(ObjectActionsTest, ExpandTextRunsScriptMacrosOnlyForAUserWithControl)
{
   addLibraryScript(L"ExpandProbe", L"return \"ran on \" .. $object.name;");
   auto target = insert(std::make_shared<Container>(L"expanded"), site);
   ApiUser reader = NewUser();
   target->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   const char *body = R"({"text":"<%n|%[ExpandProbe]|%(in:who)>","inputFields":{"who":"me"}})";

   ApiReply controlled = Post(actor, path(*target, "/expand-text"), body);
   EXPECT_EQ(controlled.status, 200);
   EXPECT_STREQ(json_string_value(json_object_get(controlled.json.get(), "expandedText")), "<expanded|ran on expanded|me>");
   ApiReply readOnly = Post(reader, path(*target, "/expand-text"), body);
   EXPECT_EQ(readOnly.status, 200);
   EXPECT_STREQ(json_string_value(json_object_get(readOnly.json.get(), "expandedText")), "<expanded||me>");

   ApiReply missing = Post(reader, path(*target, "/expand-text"), R"({"text":1})");
   EXPECT_EQ(missing.status, 400);
   EXPECT_EQ(Reason(missing), "Text parameter is missing");
   EXPECT_EQ(Post(NewUser(), path(*target, "/expand-text"), body).status, 403);
}

TEST_F(ObjectActionsTest, DashboardScriptRunsForAContextObjectSeenThroughTheElement)
{
   auto board = insert(std::make_shared<Dashboard>(L"script board"), g_dashboardRoot);
   auto shown = insert(std::make_shared<Container>(L"shown"), site);
   auto hidden = insert(std::make_shared<Container>(L"hidden"), site);
   uuid guid;
   ASSERT_EQ(board->addElement(1, json_pack("{s:s}", "title", "plain"), nullptr, 0, &guid), RCC_SUCCESS);
   ASSERT_EQ(board->addElement(6, json_pack("{s:s,s:I}", "script", "return [$object.name, 5, %{\"k\": 1}];", "objectId",
                                            static_cast<json_int_t>(shown->getId())),
                               nullptr, 0, &guid),
             RCC_SUCCESS);
   ASSERT_EQ(board->addElement(6, json_pack("{s:s}", "script", "return %{\"a\": \"b\"};"), nullptr, 0, &guid), RCC_SUCCESS);
   ASSERT_EQ(board->addElement(6, json_pack("{s:s}", "script", "return 5;"), nullptr, 0, &guid), RCC_SUCCESS);
   ASSERT_EQ(board->addElement(6, json_pack("{s:s}", "script", "return (;"), nullptr, 0, &guid), RCC_SUCCESS);
   ApiUser viewer = NewUser();
   board->setUserAccess(viewer.id, OBJECT_ACCESS_READ);
   shown->setUserAccess(viewer.id, OBJECT_ACCESS_DELEGATED_READ);
   hidden->setUserAccess(viewer.id, OBJECT_ACCESS_DELEGATED_READ);
   std::string run = path(*board, "/execute-dashboard-script");
   int32_t mark = GetLastAuditRecordId();

   ApiReply delegated = Post(viewer, run, "{\"elementIndex\":1,\"objectId\":" + std::to_string(shown->getId()) + "}");
   EXPECT_EQ(delegated.status, 200) << delegated.body;
   json_t *result = json_object_get(delegated.json.get(), "result");
   EXPECT_STREQ(json_string_value(json_object_get(result, "1")), "shown");
   EXPECT_STREQ(json_string_value(json_object_get(result, "2")), "5");
   EXPECT_STREQ(json_string_value(json_object_get(result, "3")), "{\"k\": 1}");
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].objectId, shown->getId());
   EXPECT_EQ(rows[0].newValue, L"return [$object.name, 5, %{\"k\": 1}];");

   board->setUserAccess(actor.id, OBJECT_ACCESS_READ);
   ApiReply map = Post(actor, run, R"({"elementIndex":"2"})");
   EXPECT_STREQ(json_string_value(json_object_get(json_object_get(map.json.get(), "result"), "a")), "b");
   ApiReply scalar = Post(actor, run, R"({"elementIndex":3})");
   EXPECT_STREQ(json_string_value(json_object_get(json_object_get(scalar.json.get(), "result"), "1")), "5");

   ApiReply broken = Post(actor, run, R"({"elementIndex":4})");
   EXPECT_EQ(broken.status, 400);
   EXPECT_EQ(Reason(broken), "Script compilation failed");
   json_t *diagnostic = json_object_get(broken.json.get(), "diagnostic");
   EXPECT_TRUE(json_is_object(diagnostic)) << broken.body;

   struct Case
   {
      const ApiUser &user;
      std::string body;
      int status;
      const char *reason;
   };
   const Case cases[] = {
       {viewer, "{\"elementIndex\":1,\"objectId\":" + std::to_string(hidden->getId()) + "}", 403, "Access denied on context object"},
       {NewUser(), R"({"elementIndex":3})", 403, "Access denied on dashboard"},
       {actor, R"({"elementIndex":-1})", 400, "Missing or invalid elementIndex"},
       {actor, R"({"objectId":0})", 400, "Missing or invalid elementIndex"},
       {actor, R"({"elementIndex":0})", 400, "Script is empty or element is not a scripted element"},
       {actor, R"({"elementIndex":3,"objectId":99999999})", 400, "Context object not found"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(c.user, run, c.body);
      EXPECT_EQ(reply.status, c.status) << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
   }
   ApiReply notBoard = Post(actor, path(*site, "/execute-dashboard-script"), R"({"elementIndex":0})");
   EXPECT_EQ(notBoard.status, 404);
   EXPECT_EQ(Reason(notBoard), "Object not found or is not a dashboard");
}

TEST_F(ObjectActionsTest, ManagedStateFollowsTheRequest)
{
   auto node = insert(std::make_shared<Node>(L"managed host", InetAddress::parse("10.65.0.1"), 0), site);
   int32_t mark = GetLastAuditRecordId();
   EXPECT_EQ(Post(actor, path(*node, "/set-managed"), R"({"managed":false})").status, 204);
   EXPECT_EQ(node->getStatus(), STATUS_UNMANAGED);
   EXPECT_EQ(Post(actor, path(*node, "/set-managed"), R"({"managed":true})").status, 204);
   EXPECT_NE(node->getStatus(), STATUS_UNMANAGED);
   EXPECT_EQ(auditMessages(mark),
             (std::vector<std::wstring>{L"Object managed host set to unmanaged state", L"Object managed host set to managed state"}));

   auto tmpl = insert(std::make_shared<Template>(L"unmanageable"), g_templateRoot);
   tmpl->setUserAccess(actor.id, OBJECT_ACCESS_MODIFY);
   ApiReply incompatible = Post(actor, path(*tmpl, "/set-managed"), R"({"managed":false})");
   EXPECT_EQ(incompatible.status, 400);
   EXPECT_EQ(Reason(incompatible), "Incompatible operation");
}

TEST_F(ObjectActionsTest, DecommissionedNodeStaysUnmanagedUntilRecommissioned)
{
   auto node = insert(std::make_shared<Node>(L"retired", InetAddress::parse("10.65.0.2"), 0), site);
   time_t before = time(nullptr);
   ApiReply decommissioned = Post(actor, path(*node, "/decommission"), "{}");
   ASSERT_EQ(decommissioned.status, 200) << decommissioned.body;
   time_t expiration = node->getDecommissionTime();
   EXPECT_GE(expiration, before + 2592000);
   EXPECT_LE(expiration, time(nullptr) + 2592000);
   EXPECT_STREQ(json_string_value(json_object_get(decommissioned.json.get(), "expirationTime")), FormatISO8601Timestamp(expiration).c_str());
   EXPECT_TRUE(json_is_false(json_object_get(decommissioned.json.get(), "clearIpAddresses")));
   EXPECT_EQ(node->getStatus(), STATUS_UNMANAGED);
   ApiReply refused = Post(actor, path(*node, "/set-managed"), R"({"managed":true})");
   EXPECT_EQ(refused.status, 400);
   EXPECT_EQ(Reason(refused), "Management status change is not allowed for this object");

   EXPECT_EQ(Post(actor, path(*node, "/recommission"), "").status, 204);
   EXPECT_EQ(node->getDecommissionTime(), 0);
   ApiReply again = Post(actor, path(*node, "/recommission"), "");
   EXPECT_EQ(again.status, 409);
   EXPECT_EQ(Reason(again), "Node is not decommissioned");

   std::string later = std::to_string(time(nullptr) + 3600);
   struct Case
   {
      std::string body;
      const char *reason;
   };
   const Case cases[] = {
       {R"({"expirationTime":1})", "Expiration time must be in the future"},
       {R"({"expirationTime":"garbage"})", "Invalid expirationTime format"},
       {R"({"expirationTime":1.5})", "Invalid expirationTime format"},
       {R"({"expirationTime":2147483648})", "Expiration time is out of range"},
       {"{\"expirationTime\":" + later + ",\"clearIpAddresses\":\"yes\"}", "Invalid clearIpAddresses value"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(actor, path(*node, "/decommission"), c.body);
      EXPECT_EQ(reply.status, 400) << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
   }
   ApiReply container = Post(actor, path(*site, "/decommission"), "{}");
   EXPECT_EQ(container.status, 400);
   EXPECT_EQ(Reason(container), "Only nodes can be decommissioned");
}

TEST_F(ObjectActionsTest, WakeUpSendsTheMagicPacketOfTheInterface)
{
   MagicPacketReceiver receiver;
   ASSERT_TRUE(receiver.ready());

   auto node = insert(std::make_shared<Node>(L"sleeper", InetAddress::parse("10.66.0.5"), 0), site);
   auto iface = insert(std::make_shared<Interface>(L"eth0", node->getId(), 0), node);
   InetAddress address = InetAddress::parse("10.66.0.5");
   address.setMaskBits(24);
   iface->addIpAddress(address);
   MacAddress mac = MacAddress::parse(L"02:00:5E:66:00:05");
   iface->setMacAddress(mac, false);
   EXPECT_EQ(Post(actor, path(*iface, "/wake-up"), "").status, 204);
   std::vector<uint8_t> packet = receiver.next();
   ASSERT_EQ(packet.size(), 102u);
   EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 6, packet.begin() + 12), std::vector<uint8_t>(mac.value(), mac.value() + 6));

   auto bare = insert(std::make_shared<Interface>(L"eth1", node->getId(), 0), node);
   ApiReply noMac = Post(actor, path(*bare, "/wake-up"), "");
   EXPECT_EQ(noMac.status, 400);
   EXPECT_EQ(Reason(noMac), "Interface has no MAC address or IPv4 address needed for Wake-on-LAN");
   ApiReply container = Post(actor, path(*site, "/wake-up"), "");
   EXPECT_EQ(container.status, 400);
   EXPECT_EQ(Reason(container), "Wake-on-LAN is supported only for nodes and interfaces");
}
} // namespace
