// Tool output streamed to a WebSocket client (python3-websockets): output,
// result, completed and error messages in their order and the close that
// follows, a token good for one connection only, a token past its age on a
// test clock refused before the tool runs, and tokens kept out of the log.
#include "object-tool-fixture.h"
#include "command-output-lines.h"
#include "log-capture.h"
#include "wait-until.h"
#include "websocket-session-registry.h"

#include <ovcore-sessions-webapi.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace
{

// What the client received: one line per message, then "close <status>".
std::vector<std::string> Stream(const std::string &path, const char *mode = "")
{
   // The client's stderr is merged into the lines, so a Python error shows in the failed
   // comparison, and timeout ends a client that hangs after 60 seconds. Path and mode go to the
   // shell unquoted and must hold no blanks; an empty mode adds no argument.
   std::string command =
       "timeout 60 /usr/bin/python3 " TOOL_OUTPUT_CLIENT " " + std::to_string(GetRestAPIPort()) + " " + path + " " + mode + " 2>&1";
   return CommandOutputLines(command);
}

std::atomic<time_t> s_clockShift{0};
// Has the plain function form that SetWebSocketTokensClock takes, so the shift has to reach it
// through the global above. Time still runs on; it is just moved ahead.
time_t ShiftedClock()
{
   return time(nullptr) + s_clockShift.load();
}

bool Exists(const std::string &file)
{
   struct stat st;
   return stat(file.c_str(), &st) == 0;
}
} // namespace

// A test makes a tool with outputTool, gets the path of one execution from start and hands it to
// Stream, which returns once the client process has ended.
class ToolOutputStreamingTest : public ObjectToolTest
{
 protected:
   // The 202 answer's path, after checking its form.
   std::string start(uint32_t toolId, const NetObj &object, const std::string &more = "")
   {
      // The extra members are pasted in behind the stream member, so they must begin with a comma.
      // The checks below do not stop the test; the caller goes on with whatever path came back.
      ApiReply reply = execute(actor, toolId, on(object, R"(,"stream":"TRUE")" + more));
      EXPECT_EQ(reply.status, 202) << reply.body;
      std::string token = Member(reply, "token");
      // The length of a UUID in text: 32 hex digits and 4 hyphens.
      EXPECT_EQ(token.size(), 36u) << reply.body;
      EXPECT_EQ(Member(reply, "wsUrl"), "/v1/object-tools/output/" + token);
      return Member(reply, "wsUrl");
   }

   uint32_t outputTool(const std::string &type, const std::string &data)
   {
      return createTool(type, data, R"("flags":{"generatesOutput":true},"acl":[)" + std::to_string(EVERYONE) + "]");
   }
};

TEST_F(ToolOutputStreamingTest, MessagesArriveInOrderAndTheSessionClosesAfterTheLast)
{
   AddLibraryScript(L"StreamedScript", L"print(\"one\"); print($1); return 5;");
   uint32_t script = outputTool("server-script", "StreamedScript %(in:value)");
   // Taken before the start, so that the audit check below sees just what is recorded from here
   // on.
   int32_t mark = GetLastAuditRecordId();
   // The value must reach the script as the one argument $1; split at its blank, the second output
   // would be "two". The return value 5 comes as text in a message of its own, ahead of completed.
   EXPECT_EQ(Stream(start(script, *site, R"(,"inputFields":{"value":"two words"})")),
             (std::vector<std::string>{R"({"type": "output", "data": "one"})", R"({"type": "output", "data": "two words"})",
                                       R"({"type": "result", "data": "5"})", R"({"type": "completed"})", "close 1000"}));
   EXPECT_EQ(auditMessages(mark), std::vector<std::wstring>{L"Started streaming tool execution on object tool site [" +
                                                            std::to_wstring(site->getId()) + L"]; input fields: value=\"two words\""});

   uint32_t command = outputTool("server-command", "\"" PRINT_ARGV "\" %(in:value) end");
   std::vector<std::string> printed = Stream(start(command, *site, R"(,"inputFields":{"value":"a; $(id) 'b'"})"));
   // One output, completed and close are the least a good run gives. Stopping here also keeps the
   // index size() - 2 below from wrapping round on a shorter list.
   ASSERT_GE(printed.size(), 3u);
   std::string output;
   // How a command's output is cut into messages is not fixed, so the pieces are joined before
   // they are compared. The last two lines, completed and close, are left out; i + 2 spares an
   // unsigned subtraction.
   for (size_t i = 0; i + 2 < printed.size(); i++)
   {
      JsonDocument message(json_loads(printed[i].c_str(), 0, nullptr));
      EXPECT_STREQ(json_string_value(json_object_get(message.get(), "type")), "output") << printed[i];
      output += json_string_value(json_object_get(message.get(), "data"));
   }
   // Each argument is printed in brackets on its own line. The semicolon, $(id) and the quotes
   // arrive as plain characters within one argument, so no shell has interpreted the value.
   EXPECT_EQ(output, "[a; $(id) 'b']\n[end]\n");
   EXPECT_EQ(printed[printed.size() - 2], R"({"type": "completed"})");
   EXPECT_EQ(printed.back(), "close 1000");

   // The action gives its text and then fails with 943: what was output before stays, an error
   // message takes the place of completed, and the close is still 1000.
   uint32_t agentAction = outputTool("action", "Test.Output 943 first");
   EXPECT_EQ(Stream(start(agentAction, *node)),
             (std::vector<std::string>{R"({"type": "output", "data": "first"})", R"({"type": "error", "message": "Agent error 943"})",
                                       "close 1000"}));
   // start expects 202 here too: that the script is missing comes out in the stream, not in the
   // answer to the request.
   uint32_t missing = outputTool("server-script", "NoSuchScript");
   EXPECT_EQ(Stream(start(missing, *site)),
             (std::vector<std::string>{R"({"type": "error", "message": "Script not found in library"})", "close 1000"}));
   REQUIRE_SSHD_PEER();
   uint32_t ssh = outputTool("ssh-command", "echo over ssh");
   EXPECT_EQ(Stream(start(ssh, *node)),
             (std::vector<std::string>{R"({"type": "output", "data": "over ssh\n"})", R"({"type": "completed"})", "close 1000"}));
}

TEST_F(ToolOutputStreamingTest, ATokenAdmitsOneConnectionAndStaysOutOfTheLog)
{
   // Must exist before start, or the request lines searched below would not be captured.
   LogCapture log;
   uint32_t command = outputTool("server-command", "\"" PRINT_ARGV "\" once");
   std::string path = start(command, *site);
   EXPECT_EQ(Stream(path),
             (std::vector<std::string>{R"({"type": "output", "data": "[once]\n"})", R"({"type": "completed"})", "close 1000"}));
   // The first connection used the token up. The second gets no message, just 1008, the WebSocket
   // status for a policy violation.
   EXPECT_EQ(Stream(path), std::vector<std::string>{"close 1008"});
   EXPECT_TRUE(log.contains(L"Tool output WebSocket connection rejected: token not found")) << log.dump();
   std::string token = path.substr(path.rfind('/') + 1);
   // The request lines name the path with the token masked.
   EXPECT_TRUE(log.contains(L"GET /v1/object-tools/output/" + std::wstring(token.begin(), token.begin() + 4) + L"****")) << log.dump();
   EXPECT_EQ(log.dump().find(token), std::string::npos) << log.dump();
   // A piece from the middle, characters 8 to 27 of 36, finds a token that was logged with just
   // its ends masked.
   EXPECT_EQ(log.dump().find(token.substr(8, 20)), std::string::npos);
   for (const char *refused : {"/v1/object-tools/output/not-a-token", "/v1/object-tools/output/00000000-0000-0000-0000-000000000000"})
      EXPECT_EQ(Stream(refused), std::vector<std::string>{"close 1008"}) << refused;
}

TEST_F(ToolOutputStreamingTest, APingIsAnsweredWhileTheToolRunsAndAClientThatLeavesEndsOnlyItsReader)
{
   LogCapture log;
   std::string marker = TempPath("tool-late");
   // A marker left by an earlier run would pass for proof that this tool ran.
   remove(marker.c_str());
   // The argument after the -c text becomes $0, so touch gets the marker's path. The sleep leaves
   // the client time to ping and go before "late" is printed.
   uint32_t slow = outputTool("server-command", "/bin/sh -c \"echo started; sleep 1; echo late; touch $0\" %(in:marker)");
   EXPECT_EQ(Stream(start(slow, *site, R"(,"inputFields":{"marker":)" + Quoted(marker) + "}"), "ping-and-close"),
             (std::vector<std::string>{R"({"type": "output", "data": "started\n"})", "pong", "closed"}));
   // Stream returns when the client is gone, but the server may log the close a little later,
   // hence the polling.
   EXPECT_TRUE(WaitUntil([&log] { return log.contains(L"Tool output WebSocket: received close frame"); }, 10000)) << log.dump();
   // The tool runs to its end; what it still says goes nowhere.
   EXPECT_TRUE(WaitUntil([&marker] { return Exists(marker); }, 20000));
   remove(marker.c_str());
}

TEST_F(ToolOutputStreamingTest, AConnectionAfterTheTokenExpiredIsRefusedAndTheToolNeverRuns)
{
   LogCapture log;
   std::string marker = TempPath("tool-marker");
   remove(marker.c_str());
   uint32_t touch = outputTool("server-command", "/usr/bin/touch %(in:marker)");
   std::string path = start(touch, *site, R"(,"inputFields":{"marker":)" + Quoted(marker) + "}");
   // One second past the limit. The shifted clock is installed after start, so the token carries
   // the real time; installed before, it would shift the token's birth as well and the age would
   // stay near zero.
   s_clockShift = WebSocketSessionRegistry::CONNECTION_MAX_AGE + 1;
   SetWebSocketTokensClock(ShiftedClock);
   std::vector<std::string> refused = Stream(path);
   // Restored ahead of the checks, so that later tests get the normal clock whatever these find.
   SetWebSocketTokensClock(nullptr);
   EXPECT_EQ(refused, std::vector<std::string>{"close 1008"});
   EXPECT_TRUE(log.contains(L"Tool output WebSocket connection rejected: token expired")) << log.dump();
   // Waited for before the marker is looked at: once the execution is cancelled, a missing marker
   // means the tool did not run, not that it has yet to.
   EXPECT_TRUE(WaitUntil([&log] { return log.contains(L"Tool execution cancelled: client did not connect within 30 seconds"); }, 10000));
   EXPECT_FALSE(Exists(marker));
}
