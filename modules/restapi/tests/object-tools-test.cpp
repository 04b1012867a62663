// Object tools for web clients: definitions kept and changed only by users
// who manage tools, and tools run on objects with the result in the answer,
// by type, with what each audit record says. Input values that hold quotes,
// ";", "$(...)" and blanks reach the argv printer and the test agent as one
// argument each; a server command that outlives the wait is stopped.
#include "object-tool-fixture.h"
#include "snmp-peer.h"
#include "wait-until.h"

#include <ovcore-kernel-config.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <signal.h>

namespace
{
std::mutex s_recordedLock;
std::vector<std::wstring> s_recordedArguments;

TestAgentActionRegistration s_recordAction(L"Test.Record",
                                           [](TestAgentSession &, const StringList &args, TestAgentActionOutput &output)
                                           {
                                              std::lock_guard<std::mutex> guard(s_recordedLock);
                                              s_recordedArguments.clear();
                                              for (int i = 0; i < args.size(); i++)
                                                 s_recordedArguments.push_back(args.get(i));
                                              output.write("recorded");
                                              return static_cast<uint32_t>(ERR_SUCCESS);
                                           });

// The values a user may type that a shell or a word split would take apart.
const char *const HOSTILE_VALUES[] = {"it's", "say \"hi\"", "a; rm -rf /tmp/x", "$(id)", "two  words ", "`id`|cat"};

std::string InputsJson(const std::string &value)
{
   return R"(,"inputFields":{"value":)" + Quoted(value) + R"(,"secret":"s3cr\"et"})";
}

const char *const PASSWORD_FIELD = R"("inputFields":[{"name":"secret","type":1,"displayName":"Secret"},{"name":"value","type":0}])";
} // namespace

std::vector<std::wstring> RecordedToolArguments()
{
   std::lock_guard<std::mutex> guard(s_recordedLock);
   return s_recordedArguments;
}

TEST_F(ObjectToolTest, DefinitionsChangeOnlyForUsersWhoManageTools)
{
   int32_t mark = GetLastAuditRecordId();
   uint32_t id = createTool("url", "http://x/%n", R"("acl":[])");
   std::string tool = "/v1/object-tools/" + std::to_string(id);
   ApiReply details = Get(manager, tool);
   EXPECT_EQ(details.status, 200);
   EXPECT_EQ(Member(details, "data"), "http://x/%n");
   // Outside the tool's list, a user without the right may not read it.
   EXPECT_EQ(Get(actor, tool).status, 403);

   ApiReply replaced = Request(manager, "PUT", tool, R"({"name":"renamed","type":"url","data":"http://y/","flags":{"disabled":true}})");
   EXPECT_EQ(replaced.status, 200) << replaced.body;
   EXPECT_EQ(Member(replaced, "name"), "renamed");
   EXPECT_EQ(Request(manager, "POST", tool + "/enable", "{}").status, 204);
   EXPECT_EQ(Request(manager, "POST", tool + "/disable", "{}").status, 204);
   EXPECT_EQ(Request(manager, "DELETE", tool).status, 204);
   EXPECT_EQ(Request(manager, "DELETE", tool).status, 404) << "a deleted tool is not there to delete";
   EXPECT_EQ(Get(manager, tool).status, 500);
   std::wstring n = std::to_wstring(id);
   EXPECT_EQ(auditMessages(mark), (std::vector<std::wstring>{L"Object tool [" + n + L"] created", L"Object tool [" + n + L"] updated",
                                                             L"Object tool [" + n + L"] enabled", L"Object tool [" + n + L"] disabled",
                                                             L"Object tool [" + n + L"] deleted"}));

   struct Case
   {
      const ApiUser &user;
      const char *method;
      std::string path;
      std::string body;
      int status;
      const char *reason;
   };
   const Case cases[] = {
       {actor, "POST", "/v1/object-tools", R"({"name":"x","type":"url"})", 403, ""},
       {actor, "PUT", "/v1/object-tools/1", R"({"name":"x","type":"url"})", 403, ""},
       {actor, "DELETE", "/v1/object-tools/1", "", 403, ""},
       {actor, "POST", "/v1/object-tools/1/disable", "{}", 403, ""},
       {manager, "POST", "/v1/object-tools", "", 400, "Missing request body"},
       {manager, "POST", "/v1/object-tools", R"({"name":"x","type":"teleport"})", 400, "Missing or invalid tool type"},
       {manager, "POST", "/v1/object-tools", R"({"type":"url"})", 400, "Missing or invalid tool name"},
       {manager, "PUT", "/v1/object-tools/0", R"({"name":"x","type":"url"})", 400, ""},
       {manager, "PUT", "/v1/object-tools/987654", R"({"name":"x","type":"url"})", 404, ""},
       {manager, "DELETE", "/v1/object-tools/0", "", 400, ""},
       {manager, "DELETE", "/v1/object-tools/987654", "", 404, ""},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Request(c.user, c.method, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.method << " " << c.path << " " << c.body;
   }
}

TEST_F(ObjectToolTest, ListsHoldTheToolsTheUserMayUseOfTheTypesAsked)
{
   uint32_t open = createTool("url", "http://open/");
   uint32_t closed = createTool("server-command", "/bin/true", R"("acl":[])");
   auto ids = [](const ApiReply &reply)
   {
      std::vector<uint32_t> found;
      for (size_t i = 0; i < json_array_size(reply.json.get()); i++)
         found.push_back(static_cast<uint32_t>(json_integer_value(json_object_get(json_array_get(reply.json.get(), i), "id"))));
      return found;
   };
   auto has = [](const std::vector<uint32_t> &list, uint32_t id) { return std::find(list.begin(), list.end(), id) != list.end(); };

   std::vector<uint32_t> seen = ids(Get(actor, "/v1/object-tools"));
   EXPECT_TRUE(has(seen, open));
   EXPECT_FALSE(has(seen, closed));
   std::vector<uint32_t> all = ids(Get(manager, "/v1/object-tools?types=server-command"));
   EXPECT_TRUE(has(all, closed));
   EXPECT_FALSE(has(all, open));
   EXPECT_TRUE(has(ids(Get(actor, path(*node, "/object-tools"))), open));
   EXPECT_EQ(Get(NewUser(), path(*node, "/object-tools")).status, 403);
   EXPECT_EQ(Get(actor, "/v1/objects/0/object-tools").status, 400);
}

// Each type answers its own form; every value arrives as one argument.
TEST_F(ObjectToolTest, EachTypeAnswersItsResultFormWithInputValuesKeptWhole)
{
   uint32_t action =
       createTool("action", "Test.Record %(in:value) '%(in:secret)' fixed",
                  std::string(PASSWORD_FIELD) + R"(,"flags":{"generatesOutput":true},"acl":[)" + std::to_string(EVERYONE) + "]");
   uint32_t quietAction = createTool("action", "Test.Record %(in:value)");
   uint32_t command =
       createTool("server-command", "\"" PRINT_ARGV "\" %(in:value) \"%(in:secret)\" \"two words\"",
                  std::string(PASSWORD_FIELD) + R"(,"flags":{"generatesOutput":true},"acl":[)" + std::to_string(EVERYONE) + "]");
   for (const char *value : HOSTILE_VALUES)
   {
      ApiReply agentReply = execute(actor, action, on(*node, InputsJson(value)));
      EXPECT_EQ(agentReply.status, 200) << agentReply.body;
      EXPECT_EQ(agentReply.body, R"({"type": "text", "output": "recorded", "status": "completed"})");
      std::wstring wide = String(value).cstr();
      EXPECT_EQ(RecordedToolArguments(), (std::vector<std::wstring>{wide, L"s3cr\"et", L"fixed"})) << value;

      ApiReply printed = execute(actor, command, on(*site, InputsJson(value)));
      EXPECT_EQ(printed.status, 200) << printed.body;
      EXPECT_EQ(Member(printed, "output"), std::string("[") + value + "]\n[s3cr\"et]\n[two words]\n") << value;
   }
   EXPECT_EQ(execute(actor, quietAction, on(*node, InputsJson("v"))).body, R"({"type": "none", "status": "completed"})");

   AddLibraryScript(L"ToolScript",
                    L"print(\"on \" .. $object.name); print(\"!\"); return $INPUT[\"value\"] .. \"|\" .. $1 .. \"|\" .. $2;");
   uint32_t script = createTool("server-script", "ToolScript %(in:value) second");
   EXPECT_EQ(Member(execute(actor, script, on(*site, InputsJson("a b"))), "output"), "on tool site!\nResult: a b|a b|second");
   uint32_t url = createTool("url", "http://host/%n?v=%(in:value)");
   EXPECT_EQ(execute(actor, url, on(*site, InputsJson("x"))).body, R"({"type": "url", "url": "http://host/tool site?v=x"})");
   uint32_t ssh = createTool("ssh-command", "echo ssh said %(in:value)",
                             R"("flags":{"generatesOutput":true},"acl":[)" + std::to_string(EVERYONE) + "]");
   REQUIRE_SSHD_PEER();
   ApiReply sshReply = execute(actor, ssh, on(*node, R"(,"inputFields":{"value":"hello"})"));
   EXPECT_EQ(sshReply.status, 200) << sshReply.body;
   EXPECT_EQ(Member(sshReply, "output"), "ssh said hello\n");
   uint32_t agentTable = createTool("agent-table", "Typed on %n\x7fTest.TypedTable");
   ApiReply typed = execute(actor, agentTable, on(*node));
   EXPECT_EQ(Member(typed, "type"), "table") << typed.body;
   EXPECT_STREQ(json_string_value(json_object_get(json_object_get(typed.json.get(), "table"), "title")), "Typed on tool host")
       << typed.body;

   REQUIRE_SNMP_PEER();
   auto device = insert(std::make_shared<Node>(L"snmp device", InetAddress::LOOPBACK, 0), site);
   device->setCapabilities(NC_IS_SNMP);
   device->setSnmpPort(SnmpPeer::get().agentPort());
   device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   uint32_t snmpTable = createTool("snmp-table", "Parts of %n",
                                   R"("columns":[{"name":"Description","oid":".1.3.6.1.2.1.47.1.1.1.1.2","format":0}],"acl":[)" +
                                       std::to_string(EVERYONE) + "]");
   ApiReply walked = execute(actor, snmpTable, on(*device));
   json_t *parts = json_object_get(walked.json.get(), "table");
   EXPECT_STREQ(json_string_value(json_object_get(parts, "title")), "Parts of snmp device") << walked.body;
   EXPECT_GT(json_array_size(json_object_get(parts, "rows")), 0u) << walked.body;
}

TEST_F(ObjectToolTest, AuditRecordsShowInputFieldsEscapedAndPasswordsMasked)
{
   std::string passwordField =
       std::string(PASSWORD_FIELD) + R"(,"flags":{"generatesOutput":true},"acl":[)" + std::to_string(EVERYONE) + "]";
   uint32_t command = createTool("server-command", "\"" PRINT_ARGV "\" %(in:secret)", passwordField);
   uint32_t action = createTool("action", "Test.Record", passwordField);
   int32_t mark = GetLastAuditRecordId();
   std::string body = on(*site, R"(,"inputFields":{"value":"q\"b\\s","secret":"hunter2"})");
   ASSERT_EQ(execute(actor, command, body).status, 200);
   ASSERT_EQ(execute(actor, action, on(*node, R"(,"inputFields":{"value":"v","secret":"hunter2"})")).status, 200);
   std::vector<std::wstring> messages = auditMessages(mark);
   ASSERT_EQ(messages.size(), 2u);
   std::wstring site_ = L"tool site [" + std::to_wstring(site->getId()) + L"]";
   EXPECT_EQ(messages[0].rfind(L"Executed server command tool [" + std::to_wstring(command) + L"] \"\"" + String(PRINT_ARGV).cstr() +
                                   L"\" %(in:secret)\" on object " + site_ + L"; input fields: ",
                               0),
             0u)
       << messages[0];
   EXPECT_NE(messages[0].find(L"value=\"q\\\"b\\\\s\""), std::wstring::npos) << messages[0];
   EXPECT_NE(messages[0].find(L"secret=\"******\""), std::wstring::npos) << messages[0];
   EXPECT_EQ(messages[0].find(L"hunter2"), std::wstring::npos);
   EXPECT_EQ(messages[1].rfind(
                 L"Executed agent action \"Test.Record\" on object tool host [" + std::to_wstring(node->getId()) + L"]; input fields: ", 0),
             0u)
       << messages[1];
   EXPECT_EQ(messages[1].find(L"hunter2"), std::wstring::npos);
}

TEST_F(ObjectToolTest, RunsAreRefusedInTheOrderOfTheirChecks)
{
   uint32_t url = createTool("url", "http://u/");
   uint32_t disabled = createTool("url", "http://d/", R"("flags":{"disabled":true},"acl":[)" + std::to_string(EVERYONE) + "]");
   uint32_t others = createTool("url", "http://o/", R"("acl":[)" + std::to_string(manager.id) + "]");
   uint32_t clientSide = createTool("command", "xterm");
   uint32_t download = createTool("file-download", "/etc/hosts");
   uint32_t command = createTool("server-command", "/bin/true");
   uint32_t ssh = createTool("ssh-command", "true");
   ApiUser reader = NewUser();
   site->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   uint32_t table = createTool("agent-table", "t\x7fTest.TypedTable");
   struct Case
   {
      const ApiUser &user;
      uint32_t tool;
      std::string body;
      int status;
      const char *reason;
   };
   const Case cases[] = {
       {actor, 0, on(*site), 400, ""},
       {actor, url, "", 400, "Missing request body"},
       {actor, url, R"({"objectId":false})", 400, "Missing or invalid objectId"},
       {actor, url, R"({"objectId":null})", 400, "Missing or invalid objectId"},
       {actor, url, R"({"objectId":[1]})", 400, "Missing or invalid objectId"},
       {actor, url, R"({"objectId":"0"})", 400, "Missing or invalid objectId"},
       {actor, 987654, on(*site), 404, "Object tool not found"},
       {actor, others, on(*site), 403, ""},
       {manager, disabled, on(*site), 400, "Object tool is disabled"},
       {actor, clientSide, on(*site), 400, "This tool type can only be executed by the client"},
       {actor, download, on(*site), 400, "This tool type can only be executed by the client"},
       {actor, url, R"({"objectId":987654})", 404, "Object not found"},
       {reader, url, on(*site), 403, ""},
       {reader, table, on(*site), 400, "Object is not a node"},
       {actor, ssh, on(*site), 400, "SSH command not supported for this object"},
       // What a device's shell would read as syntax never reaches it.
       {actor, ssh, on(*node, R"(,"inputFields":{"v":"a; reboot"})"), 400, "Input field value not allowed in SSH command"},
       {actor, ssh, on(*node, R"x(,"inputFields":{"v":"$(id)"})x"), 400, "Input field value not allowed in SSH command"},
       // An alarm that does not exist is no context rather than a refusal.
       {actor, command, on(*site, R"(,"alarmId":987654)"), 200, ""},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = execute(c.user, c.tool, c.body);
      EXPECT_EQ(reply.status, c.status) << c.tool << " " << c.body << " " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.tool << " " << c.body;
   }
   // A hexadecimal text names the object; "stream" on a tool without output runs at once.
   char hex[32];
   snprintf(hex, sizeof(hex), "\"0x%x\"", site->getId());
   EXPECT_EQ(execute(actor, url, std::string(R"({"stream":true,"objectId":)") + hex + "}").status, 200);
}

TEST_F(ObjectToolTest, AServerCommandOutlivingTheWaitIsStoppedBefore504)
{
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/ServerCommandTimeout", static_cast<uint32_t>(500)));
   std::string pidFile = TempPath("tool-pid");
   remove(pidFile.c_str());
   uint32_t hung = createTool("server-command", "/bin/sh -c \"echo $$ > $0; exec sleep 600\" %(in:pidfile)");
   ApiReply reply = execute(actor, hung, on(*site, R"(,"inputFields":{"pidfile":)" + Quoted(pidFile) + "}"));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/ServerCommandTimeout", static_cast<uint32_t>(60000)));
   EXPECT_EQ(reply.status, 504);
   EXPECT_EQ(Reason(reply), "Server command execution timed out");
   pid_t pid = 0;
   std::ifstream(pidFile) >> pid;
   ASSERT_GT(pid, 0);
   EXPECT_TRUE(WaitUntil([pid] { return (kill(pid, 0) != 0) && (errno == ESRCH); }, 10000)) << "process " << pid << " left running";
   remove(pidFile.c_str());
}
