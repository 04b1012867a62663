// Ad-hoc scripts from web clients: synchronous runs with their arguments,
// result forms, failures, rights and audit records; streamed runs followed
// by python3-websockets, with their output, result and end in order, a
// token good for one connection, stops by the owner over the WebSocket and
// by request, a stop by anyone else refused, a client that leaves
// stopping its run, and one that comes too late refused with the run gone.
#include "script-api-fixture.h"

#include "wait-until.h"

#include <ovcore-classes-container.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-security-system-rights.h>

#include <sys/wait.h>

#include <cstdio>

namespace
{
// A script that announces itself and then sleeps until it is stopped.
const char *const SLEEPER = R"({"script":"print(\"started\"); while (true) sleep(100);","stream":true})";

class ScriptExecutionTest : public ScriptApiTest
{
 protected:
   static std::shared_ptr<Container> &site()
   {
      static std::shared_ptr<Container> s;
      return s;
   }

   static void SetUpTestSuite()
   {
      ScriptApiTest::SetUpTestSuite();
      if (site() != nullptr)
         return;
      site() = std::make_shared<Container>(L"script-site");
      NetObjInsert(site(), true, false);
   }

   static std::string SitePath() { return "/v1/objects/" + std::to_string(site()->getId()) + "/execute-script"; }

   // A user who may run scripts on the site.
   static ApiUser SiteScripter()
   {
      ApiUser user = NewUser();
      site()->setUserAccess(user.id, static_cast<uint32_t>(OBJECT_ACCESS_READ | OBJECT_ACCESS_EXECUTE_SCRIPT));
      return user;
   }

   struct Streamed
   {
      uint32_t executionId = 0;
      std::string token;
   };

   static Streamed StartStreamed(const ApiUser &user, const std::string &body)
   {
      ApiReply reply = Post(user, "/v1/execute-script", body);
      EXPECT_EQ(reply.status, 202) << reply.body;
      Streamed streamed;
      streamed.executionId = static_cast<uint32_t>(Integer(reply.json.get(), "executionId"));
      streamed.token = Text(reply.json.get(), "token");
      return streamed;
   }

   static ApiUser SystemUser()
   {
      ApiUser system;
      auto descriptor = IssueAuthenticationToken(0, 3600, TOKEN_TYPE_EPHEMERAL, L"restapi test", 0);
      char text[AUTH_TOKEN_TEXT_SIZE];
      if (descriptor != nullptr)
         system.token = descriptor->token.toStringA(text);
      return system;
   }

   static std::string StopPath(uint32_t id) { return "/v1/script-executions/" + std::to_string(id) + "/stop"; }

   // What the python client got in the case; null when it failed.
   static JsonDocument RunClient(const char *clientCase, const Streamed &streamed, const ApiUser *owner = nullptr)
   {
      std::string command = std::string("timeout 60 /usr/bin/python3 " SCRIPT_OUTPUT_CLIENT " ") + clientCase + " " +
                            std::to_string(GetRestAPIPort()) + " " + streamed.token;
      if (owner != nullptr)
         command += " " + std::to_string(streamed.executionId) + " " + owner->token;
      FILE *client = popen(command.c_str(), "r");
      EXPECT_NE(client, nullptr);
      if (client == nullptr)
         return nullptr;
      std::string output;
      char buffer[512];
      for (size_t n; (n = fread(buffer, 1, sizeof(buffer), client)) > 0;)
         output.append(buffer, n);
      int status = pclose(client);
      EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0)) << clientCase << ": " << output;
      JsonDocument summary(json_loads(output.c_str(), 0, nullptr));
      EXPECT_NE(summary, nullptr) << clientCase << ": " << output;
      return summary;
   }

   static std::vector<std::string> Frames(const JsonDocument &summary)
   {
      std::vector<std::string> frames;
      size_t index;
      json_t *frame;
      json_array_foreach(json_object_get(summary.get(), "frames"), index, frame)
      {
         frames.push_back(json_string_value(frame));
      }
      return frames;
   }

   static int64_t CloseCode(const JsonDocument &summary) { return Integer(summary.get(), "closeCode"); }

   // The execution stays in the registry to the end of its run; anyone but
   // its owner is refused, so the refusal shows it is still there.
   static bool IsGone(uint32_t executionId)
   {
      ApiUser other = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
      return WaitUntil([&] { return Post(other, StopPath(executionId), "{}").status == 404; }, 20000);
   }
};
} // namespace

TEST_F(ScriptExecutionTest, ASynchronousRunAnswersItsResultInTheFormAsked)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   const struct
   {
      const char *name;
      std::string body;
      std::string result;
   } cases[] = {
      {"arguments", R"({"script":"return [typeof($1), typeof($2), typeof($3), typeof($4)];","parameters":[1,2.5,"s",true],"resultAsMap":1})",
       R"({"element1": "int64", "element2": "real", "element3": "string", "element4": "null"})"},
      {"array as map", R"({"script":"return [\"a\", {\"k\": 1}, null];","resultAsMap":"TRUE"})",
       R"({"element1": "a", "element2": {"k": 1}, "element3": ""})"},
      {"hash map as map", R"({"script":"return {\"k\": [1, 2]};","resultAsMap":true})", R"({"k": [1, 2]})"},
      {"value as map", R"({"script":"return 7;","resultAsMap":true})", R"({"element1": "7"})"},
      {"empty array as map", R"({"script":"return [];","resultAsMap":true})", R"({})"},
      {"array", R"({"script":"return [1, \"b\"];","resultAsMap":"false"})", R"([1, "b"])"},
   };
   for (const auto &c : cases)
   {
      ApiReply reply = Post(admin, "/v1/execute-script", c.body);
      ASSERT_EQ(reply.status, 200) << c.name << ": " << reply.body;
      JsonDocument expected(json_loads(c.result.c_str(), JSON_DECODE_ANY, nullptr));
      EXPECT_TRUE(json_equal(json_object_get(reply.json.get(), "result"), expected.get())) << c.name << ": " << reply.body;
   }
}

TEST_F(ScriptExecutionTest, FailuresRefusalsAndTheAuditRecordsOfRuns)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   ApiUser scripter = SiteScripter();
   ApiUser reader = NewUser();
   site()->setUserAccess(reader.id, static_cast<uint32_t>(OBJECT_ACCESS_READ));

   ApiReply broken = Post(admin, "/v1/execute-script", R"({"script":"return (;"})");
   EXPECT_EQ(broken.status, 400);
   EXPECT_EQ(Reason(broken), "Script compilation failed");
   EXPECT_EQ(Integer(json_object_get(json_object_get(broken.json.get(), "diagnostic"), "error"), "lineNumber"), 1) << broken.body;

   ApiReply failed = Post(admin, "/v1/execute-script", R"({"script":"assert(false);"})");
   EXPECT_EQ(failed.status, 500);
   EXPECT_EQ(Reason(failed), "Script execution failed");
   EXPECT_NE(json_object_get(json_object_get(failed.json.get(), "diagnostic"), "message"), nullptr) << failed.body;

   EXPECT_EQ(Post(admin, "/v1/execute-script", R"({"source":"return 1;"})").status, 400);
   EXPECT_EQ(Post(admin, "/v1/execute-script", "").status, 400);
   EXPECT_EQ(Post(admin, "/v1/objects/0/execute-script", R"({"script":"return 1;"})").status, 400);
   EXPECT_EQ(Post(admin, "/v1/objects/999999/execute-script", R"({"script":"return 1;"})").status, 404);

   int32_t mark = AuditMark();
   ApiReply onObject = Post(scripter, SitePath(), R"({"script":"return $object.name;"})");
   EXPECT_EQ(onObject.status, 200) << onObject.body;
   EXPECT_EQ(Text(onObject.json.get(), "result"), "script-site");
   EXPECT_EQ(Post(admin, "/v1/execute-script", R"({"script":"return 2;"})").status, 200);
   EXPECT_EQ(Post(reader, SitePath(), R"({"script":"return 3;"})").status, 403);
   EXPECT_EQ(Post(scripter, "/v1/execute-script", R"({"script":"return 4;"})").status, 403);

   const std::wstring siteTag = L"script-site [" + std::to_wstring(site()->getId()) + L"]";
   std::vector<AuditRow> rows = AuditSince(mark);
   ASSERT_EQ(rows.size(), 4u);
   EXPECT_EQ(rows[0].subsystem, L"OBJECTS");
   EXPECT_EQ(rows[0].objectId, site()->getId());
   EXPECT_EQ(rows[0].message, L"Executed ad-hoc script for object " + siteTag);
   EXPECT_EQ(rows[0].newValue, L"return $object.name;");
   EXPECT_EQ(rows[1].subsystem, L"SYSCFG");
   EXPECT_EQ(rows[1].message, L"Executed ad-hoc script without object context");
   EXPECT_EQ(rows[2].message, L"Access denied on ad-hoc script execution for object " + siteTag);
   EXPECT_EQ(rows[2].newValue, L"return 3;");
   EXPECT_FALSE(rows[2].success);
   EXPECT_EQ(rows[3].message, L"Access denied on ad-hoc script execution without object context");
   EXPECT_FALSE(rows[3].success);
}

TEST_F(ScriptExecutionTest, AStreamedRunSendsItsOutputResultAndEndOnceItsClientConnects)
{
   ApiUser scripter = SiteScripter();
   ApiReply reply = Post(scripter, SitePath(), R"({"script":"print(\"one\"); trace(1, \"two\"); return 5;","stream":"True"})");
   ASSERT_EQ(reply.status, 202) << reply.body;
   Streamed streamed{static_cast<uint32_t>(Integer(reply.json.get(), "executionId")), Text(reply.json.get(), "token")};
   EXPECT_NE(streamed.executionId, 0u);
   EXPECT_EQ(streamed.token.size(), 36u);
   EXPECT_EQ(Integer(reply.json.get(), "expiresIn"), 30);
   EXPECT_EQ(Text(reply.json.get(), "wsUrl"), "/v1/script-executions/output/" + streamed.token);

   JsonDocument summary = RunClient("follow", streamed);
   ASSERT_NE(summary, nullptr);
   const std::vector<std::string> expected = {R"({"type": "output", "data": "one"})", R"({"type": "output", "data": "two\n"})",
                                              R"({"type": "result", "data": 5})", R"({"type": "completed"})"};
   EXPECT_EQ(Frames(summary), expected);
   EXPECT_EQ(CloseCode(summary), 1000);

   // The token was good for one connection.
   JsonDocument again = RunClient("follow", streamed);
   ASSERT_NE(again, nullptr);
   EXPECT_TRUE(Frames(again).empty());
   EXPECT_EQ(CloseCode(again), 1008);
   EXPECT_TRUE(IsGone(streamed.executionId));
}

TEST_F(ScriptExecutionTest, TheOwnerStopsARunOverTheWebSocketAndOddMessagesAreAnsweredWithoutEndingIt)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   Streamed streamed = StartStreamed(admin, SLEEPER);
   JsonDocument summary = RunClient("stop-message", streamed);
   ASSERT_NE(summary, nullptr);
   const std::string invalid = R"({"type": "error", "message": "Invalid message"})";
   const std::vector<std::string> expected = {R"({"type": "output", "data": "started"})", invalid, invalid, R"({"type": "stopped"})"};
   EXPECT_EQ(Frames(summary), expected);
   EXPECT_EQ(CloseCode(summary), 1000);
   EXPECT_TRUE(IsGone(streamed.executionId));
}

TEST_F(ScriptExecutionTest, OnlyTheOwnerStopsARunByRequest)
{
   ApiUser owner = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   Streamed streamed = StartStreamed(owner, SLEEPER);
   EXPECT_EQ(Post(NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS), StopPath(streamed.executionId), "{}").status, 403);
   // Not the system user either: the run is its owner's alone.
   EXPECT_EQ(Post(SystemUser(), StopPath(streamed.executionId), "{}").status, 403);
   EXPECT_EQ(Post(owner, StopPath(0), "{}").status, 400);
   EXPECT_EQ(Post(owner, StopPath(streamed.executionId + 100000), "{}").status, 404);

   JsonDocument summary = RunClient("stop-request", streamed, &owner);
   ASSERT_NE(summary, nullptr);
   EXPECT_EQ(Integer(summary.get(), "stopStatus"), 204);
   const std::vector<std::string> expected = {R"({"type": "output", "data": "started"})", R"({"type": "stopped"})"};
   EXPECT_EQ(Frames(summary), expected);
   EXPECT_EQ(CloseCode(summary), 1000);
   EXPECT_TRUE(IsGone(streamed.executionId));
}

TEST_F(ScriptExecutionTest, AClientThatLeavesStopsItsRun)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   Streamed streamed = StartStreamed(admin, SLEEPER);
   JsonDocument summary = RunClient("leave", streamed);
   ASSERT_NE(summary, nullptr);
   EXPECT_EQ(Frames(summary).size(), 1u);
   EXPECT_TRUE(IsGone(streamed.executionId));
}

TEST_F(ScriptExecutionTest, AClientPastTheTokensAgeIsRefusedAndTheRunNeverStarts)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   Streamed streamed = StartStreamed(admin, R"({"script":"print(\"ran\");","stream":true})");
   SetWebSocketTokensClock([] { return time(nullptr) + 31; });
   JsonDocument summary = RunClient("follow", streamed);
   SetWebSocketTokensClock(nullptr);
   ASSERT_NE(summary, nullptr);
   EXPECT_TRUE(Frames(summary).empty());
   EXPECT_EQ(CloseCode(summary), 1008);
   // The refused token takes the run with it at once, not after its own wait.
   EXPECT_TRUE(IsGone(streamed.executionId));
}
