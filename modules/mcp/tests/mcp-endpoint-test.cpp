// The "mcp" route served beside the web API module: the MCP client SDK of
// the npm registry (sdk-peer/) connecting, listing and calling tools and
// fetching prompts over streamable HTTP, and raw JSON-RPC requests for
// the envelope's refusals, notifications, the AI right and tool output
// that counts as failed. Tools and prompts are functions and a skill the
// test registers with the AI assistant.
#include "audited-api-fixture.h"
#include "mcp-endpoint.h"

#include <ovcore-ai-functions.h>
#include <ovcore-ai-skills.h>
#include <ovcore-security-system-rights.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
class McpTest : public AuditedApiTest
{
 protected:
   static void SetUpTestSuite()
   {
      AuditedApiTest::SetUpTestSuite();
      static bool registered = false;
      if (registered)
         return;
      registered = true;
      RegisterAIAssistantFunction("mcp-test-echo", "Echoes its text", {AssistantFunctionParameter("text", "The text")},
                                  [](json_t *arguments, uint32_t userId) {
                                     const char *text = json_string_value(json_object_get(arguments, "text"));
                                     return std::string("echo ") + ((text != nullptr) ? text : "(none)") + " for " + std::to_string(userId);
                                  });
      RegisterAIAssistantFunction("mcp-test-fail", "Always fails", {},
                                  [](json_t *, uint32_t) { return std::string("Error: disk unavailable"); });
      RegisterAIAssistantFunction("mcp-test-bare", "Answers a bare marker", {}, [](json_t *, uint32_t) { return std::string("Error:"); });
      RegisterAIAssistantFunction("mcp-test-short", "Answers a short word", {}, [](json_t *, uint32_t) { return std::string("Error"); });
      RegisterAIAssistantSkill("mcp-test-skill", "Checks the disks", "Look at every disk first.");
      ASSERT_TRUE(InitializeMcpModule(nullptr));
   }

   // The JSON-RPC answer to the request document.
   static ApiReply Rpc(const ApiUser &user, const std::string &body) { return Request(user, "POST", "/mcp", body); }
   static ApiReply Call(const ApiUser &user, const std::string &params, const char *method = "tools/call")
   {
      return Rpc(user, std::string(R"({"jsonrpc":"2.0","id":1,"method":")") + method + R"(","params":)" + params + "}");
   }
   static std::string Dump(json_t *value)
   {
      char *text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
      std::string result = (text != nullptr) ? text : "<none>";
      free(text);
      return result;
   }
   // The report of sdk-peer/client.mjs, or null when it failed.
   static JsonDocument RunSdkClient(const ApiUser &user)
   {
      std::string command = "cd '" MCP_SDK_PEER_DIR "' && node client.mjs http://127.0.0.1:" + std::to_string(GetRestAPIPort()) + "/mcp " +
                            user.token;
      FILE *output = popen(command.c_str(), "r");
      std::string text;
      char buffer[4096];
      size_t size;
      while ((output != nullptr) && ((size = fread(buffer, 1, sizeof(buffer), output)) > 0))
         text.append(buffer, size);
      int status = (output != nullptr) ? pclose(output) : -1;
      EXPECT_EQ(status, 0) << text;
      return JsonDocument(json_loads(text.c_str(), 0, nullptr));
   }
   static json_t *Find(json_t *array, const char *name)
   {
      size_t index;
      json_t *element;
      json_array_foreach(array, index, element)
      {
         if (!strcmp(json_string_value(json_object_get(element, "name")), name))
            return element;
      }
      return nullptr;
   }
};

TEST_F(McpTest, TheSdkClientConnectsListsCallsAndFetchesPrompts)
{
   ApiUser user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   int32_t mark = GetLastAuditRecordId();
   JsonDocument report = RunSdkClient(user);
   ASSERT_NE(report, nullptr);

   json_t *server = json_object_get(report.get(), "serverVersion");
   EXPECT_EQ(Dump(json_object_get(server, "name")), "\"Orvane\"");
   EXPECT_EQ(Dump(json_object_get(server, "title")), "\"Orvane server\"");
   EXPECT_EQ(Dump(json_object_get(report.get(), "capabilities")), R"({"prompts":{},"tools":{}})");
   json_t *echoTool = Find(json_object_get(report.get(), "tools"), "mcp-test-echo");
   ASSERT_NE(echoTool, nullptr);
   EXPECT_EQ(Dump(json_object_get(echoTool, "description")), "\"Echoes its text\"");
   EXPECT_NE(json_object_get(echoTool, "inputSchema"), nullptr);

   EXPECT_EQ(Dump(json_object_get(report.get(), "echo")),
             R"({"content":[{"text":"echo hello for )" + std::to_string(user.id) + R"(","type":"text"}],"isError":false})");
   EXPECT_EQ(Dump(json_object_get(report.get(), "failing")), R"({"content":[{"text":"Error: disk unavailable","type":"text"}],"isError":true})");
   json_t *unknown = json_object_get(report.get(), "unknown");
   EXPECT_EQ(json_integer_value(json_object_get(unknown, "code")), JSONRPC_INVALID_PARAMS) << Dump(unknown);

   json_t *skill = Find(json_object_get(report.get(), "prompts"), "mcp-test-skill");
   ASSERT_NE(skill, nullptr);
   EXPECT_EQ(Dump(json_object_get(skill, "description")), "\"Checks the disks\"");
   EXPECT_EQ(Dump(json_object_get(report.get(), "prompt")),
             R"({"description":"Checks the disks","messages":[{"content":{"text":"Look at every disk first.","type":"text"},"role":"user"}]})");
   EXPECT_EQ(json_integer_value(json_object_get(json_object_get(report.get(), "unknownPrompt"), "code")), JSONRPC_INVALID_PARAMS);

   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 2u) << "one record per call of a known tool";
   EXPECT_EQ(rows[0].subsystem, L"AI");
   EXPECT_TRUE(rows[0].success);
   EXPECT_EQ(rows[0].userId, user.id);
   EXPECT_EQ(rows[0].message, L"AI assistant function \"mcp-test-echo\" called via MCP");
   EXPECT_FALSE(rows[1].success);
   EXPECT_EQ(rows[1].message, L"AI assistant function \"mcp-test-fail\" called via MCP");
}

TEST_F(McpTest, EnvelopeRefusalsAndNotifications)
{
   ApiUser user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   struct Case
   {
      const char *name;
      std::string body;
      int status;
      std::string answer;
   } cases[] = {
       {"not JSON", "{nope", 400, R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
       {"JSON string", R"("abc")", 400, R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
       {"JSON number", "42", 400, R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
       {"JSON null", "null", 400, R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
       {"batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", 400,
        R"({"error":{"code":-32600,"message":"JSON-RPC batch requests are not supported"},"id":null,"jsonrpc":"2.0"})"},
       {"wrong version", R"({"jsonrpc":"1.0","id":1,"method":"ping"})", 400,
        R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
       {"no method", R"({"jsonrpc":"2.0","id":1})", 400, R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
       {"client's answer", R"({"jsonrpc":"2.0","id":1,"result":{}})", 202, ""},
       {"notification without id", R"({"jsonrpc":"2.0","method":"tools/list"})", 202, ""},
       {"notifications/ method with id", R"({"jsonrpc":"2.0","id":3,"method":"notifications/initialized"})", 202, ""},
       {"unknown method", R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})", 200,
        R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})"},
       {"ping", R"({"jsonrpc":"2.0","id":"p-1","method":"ping"})", 200, R"({"id":"p-1","jsonrpc":"2.0","result":{}})"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Rpc(user, c.body);
      EXPECT_EQ(reply.status, c.status) << c.name;
      EXPECT_EQ(c.answer.empty() ? reply.body : Dump(reply.json.get()), c.answer) << c.name;
   }
}

TEST_F(McpTest, ToolAndPromptParametersAreChecked)
{
   ApiUser user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   auto error = [](const ApiReply &reply) { return Dump(json_object_get(reply.json.get(), "error")); };
   EXPECT_EQ(error(Call(user, R"({"arguments":{}})")), R"({"code":-32602,"message":"Tool name is required"})");
   EXPECT_EQ(error(Call(user, R"({"name":"mcp-test-echo","arguments":["x"]})")), R"({"code":-32602,"message":"Tool arguments must be an object"})");
   EXPECT_EQ(error(Call(user, R"({"name":"mcp-test-missing"})")), R"({"code":-32602,"message":"Unknown tool"})");
   EXPECT_EQ(error(Call(user, "{}", "prompts/get")), R"({"code":-32602,"message":"Prompt name is required"})");
   EXPECT_EQ(error(Call(user, R"({"name":5})", "prompts/get")), R"({"code":-32602,"message":"Prompt name is required"})");

   ApiReply withoutArguments = Call(user, R"({"name":"mcp-test-echo"})");
   EXPECT_EQ(withoutArguments.status, 200);
   EXPECT_EQ(Dump(json_object_get(withoutArguments.json.get(), "result")),
             R"({"content":[{"text":"echo (none) for )" + std::to_string(user.id) + R"(","type":"text"}],"isError":false})");
   auto isError = [&](const char *tool) {
      ApiReply reply = Call(user, std::string(R"({"name":")") + tool + R"("})");
      return Dump(json_object_get(json_object_get(reply.json.get(), "result"), "isError"));
   };
   EXPECT_EQ(isError("mcp-test-bare"), "true") << "exactly \"Error:\"";
   EXPECT_EQ(isError("mcp-test-short"), "false") << "five characters";
}

TEST_F(McpTest, OnlyHoldersOfTheAiRightAreServed)
{
   ApiUser withoutRight = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   ApiReply refused = Rpc(withoutRight, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
   EXPECT_EQ(refused.status, 403);
   EXPECT_EQ(refused.body, "");
   EXPECT_EQ(Rpc(withoutRight, "{nope").status, 403) << "before the body is looked at";
   ApiUser anonymous;
   EXPECT_EQ(Rpc(anonymous, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").status, 401);
   ApiUser holder = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   EXPECT_EQ(Request(holder, "GET", "/mcp").status, 405);
   ApiReply listed = Rpc(holder, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
   EXPECT_NE(Find(json_object_get(json_object_get(listed.json.get(), "result"), "tools"), "mcp-test-fail"), nullptr);
}
} // namespace
