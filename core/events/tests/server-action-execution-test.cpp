// Server actions run for an event: every type against what it reaches in
// this test (a recorder program, no agent, the script library), each run's
// row in server_action_execution_log, and the failure event.
#include "action-test-support.h"
#include "log-capture.h"

#include <ovcore-events-action-execution.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-codes.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovsl-library.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{
class ServerActionExecution : public ActionTestBase
{
 protected:
   void run(uint32_t actionId)
   {
      std::unique_ptr<Event> event = MakeActionEvent(500 + actionId);
      ExecuteAction(actionId, event.get(), nullptr, m_ruleGuid, L"the rule");
   }
   uuid m_ruleGuid = uuid::generate();
};

std::string ReadFile(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t CountFailureEvents(const std::vector<std::unique_ptr<Event>> &events)
{
   size_t count = 0;
   for (const std::unique_ptr<Event> &event : events)
      count += (event->getCode() == SYS_ACTION_EXECUTION_FAILURE) ? 1 : 0;
   return count;
}
} // namespace

TEST_F(ServerActionExecution, EveryTypeLeavesOneRowWithItsOutcome)
{
   OVSL_ServerEnv env;
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(9100, uuid::generate(), L"Action::Check",
                              MemCopyStringW(L"if ($event == null || $1 != 1 || $2 != \"a\" || $3 != \"p1\") abort 1; return 0;"), &env));
   struct Case
   {
      uint32_t id;
      int type;
      const wchar_t *recipient;
      const wchar_t *data;
      const wchar_t *channel;
      const wchar_t *success;
   } cases[] = {
       {1, ACTION_EXEC, L"", L"", L"", L"1"},                               // empty command
       {2, ACTION_EXEC, L"", L"\"unclosed", L"", L"0"},                     // command line that does not split
       {3, ACTION_REMOTE, L"", L"Agent.Action", L"", L"1"},                 // no target
       {4, ACTION_REMOTE, L"#0x1F", L"Agent.Action", L"", L"0"},            // no such node
       {5, ACTION_SSH_COMMAND, L"127.0.0.1", L"uptime", L"", L"0"},         // an address without a node
       {6, ACTION_NOTIFICATION, L"ops", L"body", L"no-such-channel", L"1"}, // queued; delivery is the channel's
       {7, ACTION_NOTIFICATION, L"ops", L"body", L"", L"1"},                // no channel
       {8, ACTION_FORWARD_EVENT, L"", L"", L"forwarder", L"1"},             // queued
       {9, ACTION_SCRIPT, L"Action::Check(1, \"a\")", L"", L"", L"1"},      // arguments, then parameters
       {10, ACTION_SCRIPT, L"Action::Check(1, \"a\"", L"", L"", L"0"},      // no closing parenthesis
       {11, ACTION_SCRIPT, L"Action::Check(2, \"a\")", L"", L"", L"0"},     // the script aborts
       {12, ACTION_SCRIPT, L"Action::Missing", L"", L"", L"0"},             // no such script
       {13, 9, L"", L"data", L"", L"0"},                                    // a type this server does not know
   };
   for (const Case &c : cases)
      addAction(c.id, c.type, c.recipient, c.data, c.channel);
   addAction(20, ACTION_EXEC, L"", L"true", L"", true);
   for (const Case &c : cases)
      run(c.id);
   run(20);
   run(99);

   ASSERT_TRUE(WaitForExecutions(std::size(cases)));
   ThreadPoolWaitForIdle();
   std::multimap<uint32_t, LoggedExecution> log = ExecutionLog();
   EXPECT_EQ(log.size(), std::size(cases)) << "a disabled or unknown action leaves no row";
   size_t failures = 0;
   for (const Case &c : cases)
   {
      ASSERT_EQ(log.count(c.id), 1u) << c.id;
      EXPECT_EQ(log.find(c.id)->second.success, c.success) << c.id;
      EXPECT_EQ(log.find(c.id)->second.eventId, 500u + c.id) << c.id;
      failures += (c.success[0] == L'0') ? 1 : 0;
   }
   EXPECT_EQ(CountFailureEvents(TakePostedEvents()), failures);
   GetServerScriptLibrary()->deleteScript(9100);
}

// Event text from outside may fill an argument, never make one or reach a
// shell; with escaping on, its control characters are written out.
TEST_F(ServerActionExecution, ALocalCommandGetsExpandedTextAsOneArgumentWithoutAShell)
{
   char directory[] = "/tmp/ov-action-XXXXXX";
   ASSERT_NE(mkdtemp(directory), nullptr);
   std::string output = std::string(directory) + "/args";
   std::string marker = std::string(directory) + "/marker";
   std::string hostile = "x; touch " + marker + " $(id)\nnext";
   m_source->setCustomAttribute(L"hostile", SharedString(String(hostile.c_str())), 0, StateChange::IGNORE);
   addAction(1, ACTION_EXEC, L"", String((std::string(ACTION_RECORDER) + " " + output + " %{hostile}").c_str()));
   struct Case
   {
      const wchar_t *escape;
      std::string argument;
   } cases[] = {{L"0", hostile}, {L"1", "x; touch " + marker + " $(id)\\nnext"}};
   for (const Case &c : cases)
   {
      ConfigWriteStr(L"Server.EscapeLocalCommands", c.escape, true);
      unlink(output.c_str());
      run(1);
      ASSERT_TRUE(WaitFor([&] { return !ReadFile(output).empty(); })) << c.escape;
      ThreadPoolWaitForIdle();
      EXPECT_EQ(ReadFile(output), c.argument + std::string(1, '\0')) << c.escape;
   }
   EXPECT_NE(access(marker.c_str(), F_OK), 0);
   ASSERT_TRUE(WaitForExecutions(2));
   for (const auto &[actionId, row] : ExecutionLog())
      EXPECT_EQ(row.success, L"1");
   ConfigWriteStr(L"Server.EscapeLocalCommands", L"0", true);
   unlink(output.c_str());
   rmdir(directory);
}
