// The server console for web clients: one command run with its output
// answered, its refusals and rights; interactive sessions followed by
// python3-websockets, with their commands, refusals, unexpected messages,
// pings and the "EXIT" that ends them; the right, the account or the user
// lost while a session runs; a token good for one connection and for 30 s
// on a test clock; and many sessions opened and closed leaving no
// descriptor or thread behind.
#include "audited-api-fixture.h"
#include "log-capture.h"
#include "process-resources.h"

#include <ovcore-security-system-rights.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
const std::string READY = R"({"type":"ready"})";
const std::string UNKNOWN_OUTPUT = R"({"type": "output", "data": "UNKNOWN COMMAND\n\n"})";

std::atomic<time_t> s_frozenNow{0};
time_t FrozenClock()
{
   return s_frozenNow.load();
}

// The python client of a test, read line by line while it runs.
class ConsoleClient
{
 public:
   explicit ConsoleClient(const std::string &arguments)
   {
      std::string command = "timeout 90 /usr/bin/python3 " SERVER_CONSOLE_CLIENT " " + std::to_string(GetRestAPIPort()) + " " + arguments;
      m_pipe = popen(command.c_str(), "r");
      EXPECT_NE(m_pipe, nullptr) << command;
   }
   ~ConsoleClient() { finish(); }

   // The next line; false once the client has ended.
   bool readLine(std::string *line)
   {
      char buffer[65536];
      if ((m_pipe == nullptr) || (fgets(buffer, sizeof(buffer), m_pipe) == nullptr))
         return false;
      *line = buffer;
      if (!line->empty() && (line->back() == '\n'))
         line->pop_back();
      return true;
   }

   // The lines up to the client's end, and its end checked.
   std::vector<std::string> rest()
   {
      std::vector<std::string> lines;
      for (std::string line; readLine(&line);)
         lines.push_back(line);
      int status = finish();
      EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0)) << "client status " << status;
      return lines;
   }

 private:
   int finish()
   {
      int status = (m_pipe != nullptr) ? pclose(m_pipe) : -1;
      m_pipe = nullptr;
      return status;
   }

   FILE *m_pipe = nullptr;
};

std::string Quoted(const std::string &text)
{
   return "'" + text + "'";
}

class ServerConsoleTest : public AuditedApiTest
{
 protected:
   // The session's WebSocket path, after checking the creation's answer.
   static std::string CreateSession(const ApiUser &user)
   {
      ApiReply reply = Post(user, "/v1/server-console/session", "");
      EXPECT_EQ(reply.status, 201) << reply.body;
      const char *token = json_string_value(json_object_get(reply.json.get(), "token"));
      EXPECT_NE(token, nullptr) << reply.body;
      if (token == nullptr)
         return "";
      EXPECT_EQ(strlen(token), 36u);
      EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "expiresIn")), 30);
      std::string path = std::string("/v1/server-console/session/") + token;
      EXPECT_STREQ(json_string_value(json_object_get(reply.json.get(), "wsUrl")), path.c_str());
      return path;
   }

   // What the client printed, steps given as the client takes them.
   static std::vector<std::string> RunSession(const std::string &path, const std::vector<std::string> &steps = {})
   {
      std::string arguments = "session " + path;
      for (const std::string &step : steps)
         arguments += " " + Quoted(step);
      return ConsoleClient(arguments).rest();
   }

   static ApiReply Execute(const ApiUser &user, const std::string &body) { return Post(user, "/v1/server-console/execute", body); }
};
} // namespace

TEST_F(ServerConsoleTest, AOneShotCommandAnswersItsOutputOrWhyItCannotRun)
{
   ApiUser console = NewUser(SYSTEM_ACCESS_SERVER_CONSOLE);
   // Characters count, not bytes: 255 of two bytes each still run.
   std::string accented;
   for (int i = 0; i < 255; i++)
      accented += "\xC3\xA9";
   const struct
   {
      const char *name;
      std::string body;
      int status;
      std::string answer;
   } cases[] = {
      {"unknown command", R"({"command":"XYZZY"})", 200, R"({"output": "UNKNOWN COMMAND\n\n", "shutdownInitiated": false})"},
      {"255 characters", R"({"command":")" + accented + R"("})", 200, R"({"output": "UNKNOWN COMMAND\n\n", "shutdownInitiated": false})"},
      {"exit ends nothing", R"({"command":"exit"})", 200, R"({"output": "Closing session...\n", "shutdownInitiated": false})"},
      {"no body", "", 400, R"({"reason": "Missing or invalid JSON body"})"},
      {"not JSON", "{", 400, R"({"reason": "Missing or invalid JSON body"})"},
      {"no command", "{}", 400, R"({"reason": "Command cannot be empty"})"},
      {"command not a string", R"({"command":7})", 400, R"({"reason": "Command cannot be empty"})"},
      {"256 characters", R"({"command":")" + std::string(256, 'x') + R"("})", 400, R"({"reason": "Command is too long"})"},
   };
   int32_t mark = GetLastAuditRecordId();
   for (const auto &c : cases)
   {
      ApiReply reply = Execute(console, c.body);
      EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
      JsonDocument expected(json_loads(c.answer.c_str(), 0, nullptr));
      EXPECT_TRUE(json_equal(reply.json.get(), expected.get())) << c.name << ": " << reply.body;
   }
   EXPECT_TRUE(ReadAuditRowsAfter(mark).empty());

   ApiUser other = NewUser(SYSTEM_ACCESS_MANAGE_SCRIPTS);
   ApiReply refused = Execute(other, R"({"command":"XYZZY"})");
   EXPECT_EQ(refused.status, 403);
   EXPECT_TRUE(refused.body.empty()) << refused.body;
   EXPECT_EQ(Post(other, "/v1/server-console/session", "").status, 403);
}

TEST_F(ServerConsoleTest, ASessionRunsCommandsUntilExitAndItsTokenServesOnce)
{
   ApiUser console = NewUser(SYSTEM_ACCESS_SERVER_CONSOLE);
   int32_t mark = GetLastAuditRecordId();
   std::string path = CreateSession(console);
   AuditRow opened = OnlyAuditRowAfter(mark);
   EXPECT_EQ(opened.subsystem, L"CONSOLE");
   EXPECT_TRUE(opened.success);
   EXPECT_EQ(opened.userId, console.id);
   EXPECT_EQ(opened.message, L"Server console session opened (WebSocket pending)");

   LogCapture log;
   const std::string tooLong(256, 'x');
   std::vector<std::string> lines =
       RunSession(path, {"cmd:XYZZY", "raw:no json", R"(raw:{"type":"stop"})", "cmd:", R"(raw:{"type":"command"})", "cmd:" + tooLong,
                         "ping", "cmd:" + std::string(255, 'x'), "cmd:EXIT"});
   const std::string invalid = R"({"type":"error","message":"Invalid message"})";
   const std::string empty = R"({"type": "error", "message": "Command cannot be empty"})";
   EXPECT_EQ(lines, (std::vector<std::string>{READY, UNKNOWN_OUTPUT, READY, invalid, READY, invalid, READY, empty, READY, empty, READY,
                                              R"({"type": "error", "message": "Command is too long"})", READY, "pong", UNKNOWN_OUTPUT, READY,
                                              R"({"type": "output", "data": "Closing session...\n"})", R"({"type":"closed","reason":"exit"})",
                                              "close 1000"}));
   EXPECT_TRUE(log.contains(L"Server console WebSocket session started for user restapi-user-")) << log.dump();
   EXPECT_TRUE(WaitUntil([&] { return log.contains(L"] closed"); }, 10000)) << log.dump();
   EXPECT_EQ(log.count(L"] executing console command \"XYZZY\""), 1u) << log.dump();

   EXPECT_EQ(RunSession(path), std::vector<std::string>{"close 1008"});
   EXPECT_TRUE(log.contains(L"Server console WebSocket connection rejected: token not found")) << log.dump();
}

TEST_F(ServerConsoleTest, AClientThatClosesEndsItsSession)
{
   ApiUser console = NewUser(SYSTEM_ACCESS_SERVER_CONSOLE);
   LogCapture log;
   EXPECT_EQ(RunSession(CreateSession(console), {"cmd:XYZZY"}), (std::vector<std::string>{READY, UNKNOWN_OUTPUT, READY, "close 1000"}));
   EXPECT_TRUE(WaitUntil([&] { return log.contains(L"]: received close frame"); }, 10000)) << log.dump();
   EXPECT_TRUE(WaitUntil([&] { return log.contains(L"] closed"); }, 10000)) << log.dump();
}

TEST_F(ServerConsoleTest, AccessLostDuringASessionRefusesTheNextCommandAndEndsTheSession)
{
   const struct
   {
      const char *name;
      void (*lose)(uint32_t userId);
   } losses[] = {
      {"right revoked", [](uint32_t userId) { SetSystemRights(userId, SYSTEM_ACCESS_MANAGE_SCRIPTS); }},
      {"account disabled", [](uint32_t userId) { ModifyUser(userId, json_pack("{s{sb}}", "flags", "disabled", 1)); }},
      {"user deleted", [](uint32_t userId) { EXPECT_EQ(DeleteUserDatabaseObject(userId), RCC_SUCCESS); }},
   };
   for (const auto &loss : losses)
   {
      ApiUser console = NewUser(SYSTEM_ACCESS_SERVER_CONSOLE);
      std::string gate = TempPath("console-gate");
      remove(gate.c_str());
      LogCapture log;
      ConsoleClient client("session " + CreateSession(console) + " cmd:XYZZY pause:" + gate + " cmd:XYZZY");
      std::vector<std::string> before;
      for (std::string line; client.readLine(&line) && (line != "paused");)
         before.push_back(line);
      EXPECT_EQ(before, (std::vector<std::string>{READY, UNKNOWN_OUTPUT, READY})) << loss.name;

      loss.lose(console.id);
      FILE *f = fopen(gate.c_str(), "w");
      ASSERT_NE(f, nullptr);
      fclose(f);
      EXPECT_EQ(client.rest(), (std::vector<std::string>{R"({"type": "error", "message": "Access denied"})", "close 1000"})) << loss.name;
      remove(gate.c_str());
      EXPECT_EQ(log.count(L"] executing console command \"XYZZY\""), 1u) << loss.name << ": " << log.dump();
      EXPECT_TRUE(WaitUntil([&] { return log.contains(L"] closed: access denied"); }, 10000)) << loss.name << ": " << log.dump();
   }
}

TEST_F(ServerConsoleTest, ATokenConnectsUpTo30SecondsAfterItsCreationAndNotAt31)
{
   ApiUser console = NewUser(SYSTEM_ACCESS_SERVER_CONSOLE);
   const time_t created = time(nullptr);
   s_frozenNow = created;
   SetWebSocketTokensClock(FrozenClock);
   std::string inTime = CreateSession(console);
   std::string late = CreateSession(console);

   LogCapture log;
   s_frozenNow = created + 30;
   std::vector<std::string> at30 = RunSession(inTime);
   s_frozenNow = created + 31;
   std::vector<std::string> at31 = RunSession(late);
   // Refused once, the token is gone.
   s_frozenNow = created;
   std::vector<std::string> again = RunSession(late);
   SetWebSocketTokensClock(nullptr);

   EXPECT_EQ(at30, (std::vector<std::string>{READY, "close 1000"}));
   EXPECT_EQ(at31, std::vector<std::string>{"close 1008"});
   EXPECT_EQ(again, std::vector<std::string>{"close 1008"});
   EXPECT_EQ(log.count(L"Server console WebSocket connection rejected: token expired"), 1u) << log.dump();
   EXPECT_EQ(log.count(L"Server console WebSocket connection rejected: token not found"), 1u) << log.dump();
}

TEST_F(ServerConsoleTest, AThousandSessionsOpenedAndClosedLeaveNoDescriptorOrThread)
{
   ApiUser console = NewUser(SYSTEM_ACCESS_SERVER_CONSOLE);
   // The warm-up starts what pools start on first use.
   std::vector<std::string> warmUp = ConsoleClient("many " + console.token + " 20").rest();
   EXPECT_EQ(warmUp, std::vector<std::string>{"20"});
   ProcessResources baseline = ProcessResources::now();

   std::vector<std::string> closed = ConsoleClient("many " + console.token + " 1000").rest();
   EXPECT_EQ(closed, std::vector<std::string>{"1000"});
   EXPECT_TRUE(WaitForResourcesBackTo(baseline)) << "descriptors " << ProcessResources::now().descriptors << " (were "
                                                 << baseline.descriptors << "), threads " << ProcessResources::now().threads
                                                 << " (were " << baseline.threads << ")";
}
