// Server commands from a client: only a stored, enabled server-command tool
// the user may use runs, named by its id, split before its input fields are
// filled in, so a value with shell syntax reaches the program as one
// argument; the tool's password fields are masked in what is shown and
// audited; its output streams back under the request's id and a session
// stops only its own commands, with every process they started.
#include "object-request-fixture.h"
#include "wait-until.h"

#include <ovcore-classes-container.h>

#include <chrono>
#include <cstdint>
#include <future>

namespace
{
const uint32_t EVERYONE = 0x40000000;

void StoreTool(uint32_t id, const std::wstring &command, uint32_t flags, uint32_t allowed, int type = 6)
{
   std::wstring quoted;
   for (wchar_t ch : command)
      quoted += (ch == L'\'') ? L"''" : std::wstring(1, ch);
   ExecuteSQL((L"INSERT INTO object_tools (tool_id,guid,tool_name,tool_type,tool_data,flags,remote_port,applicable_classes) VALUES (" +
               std::to_wstring(id) + L",'00000000-0000-0000-0000-00000000000" + std::to_wstring(id) + L"','tool'," + std::to_wstring(type) + L",'" + quoted + L"'," +
               std::to_wstring(flags) + L",0,0)")
                  .c_str());
   ExecuteSQL((L"INSERT INTO object_tools_acl (tool_id,user_id) VALUES (" + std::to_wstring(id) + L"," + std::to_wstring(allowed) + L")").c_str());
}

const std::wstring PRINT_COMMAND = L"\"" PRINT_ARGV L"\" %(in:value) %(in:secret) \"two words\"";
// Leaves a process of its own behind it, whose pid goes to the file named by
// its argument, and waits for it.
const std::wstring FORKING_COMMAND = L"/bin/sh -c \"sleep 600 & echo $! > $0; wait\" %(in:pidfile)";
const std::wstring TOUCH_COMMAND = L"/bin/echo %(in:value)";
const std::wstring SLEEP_COMMAND = L"sleep 30";
const std::wstring LONG_COMMAND = L"sleep 600";
const std::wstring DISABLED_COMMAND = L"\"" PRINT_ARGV L"\" disabled";
const std::wstring OTHERS_COMMAND = L"\"" PRINT_ARGV L"\" others";
// Closes its output at once and then never ends by itself; the pid goes to
// the file named by its argument.
const std::wstring HUNG_COMMAND = L"/bin/sh -c \"echo $$ > $0; exec >/dev/null 2>&1; exec sleep 600\" %(in:pidfile)";
} // namespace

class ServerCommandRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      ClearTables({L"object_tools", L"object_tools_acl", L"input_fields"});
      StoreTool(1, PRINT_COMMAND, 0, EVERYONE);
      StoreTool(2, SLEEP_COMMAND, 0, EVERYONE);
      StoreTool(3, DISABLED_COMMAND, 0x004, EVERYONE);
      StoreTool(4, OTHERS_COMMAND, 0, 0x7777);
      StoreTool(5, LONG_COMMAND, 0, EVERYONE);
      StoreTool(6, HUNG_COMMAND, 0, EVERYONE);
      StoreTool(7, FORKING_COMMAND, 0, EVERYONE);
      StoreTool(8, TOUCH_COMMAND, 0, EVERYONE);
      StoreTool(9, PRINT_COMMAND, 0, EVERYONE, 5);
      ExecuteSQL(L"INSERT INTO input_fields (category,owner_id,name,input_type,display_name,flags,sequence_num,default_value) "
                 L"VALUES ('T',1,'secret',1,'Secret',0,0,'')");
      container = Insert(std::make_shared<Container>(L"commands"));
      user = userSession();
      container->setUserAccess(user->getUserId(), OBJECT_ACCESS_CONTROL);
   }
   void TearDown() override
   {
      user.reset();
      ClearTables({L"object_tools", L"object_tools_acl", L"input_fields"});
      ObjectRequestTest::TearDown();
   }

   // The client's masked names are never trusted: the tool names its own
   // password fields.
   static std::function<void(OVCPMessage &)> Command(uint32_t toolId, bool output,
                                                     std::vector<std::pair<const wchar_t *, const wchar_t *>> inputs = {},
                                                     std::vector<const wchar_t *> masked = {})
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_TOOL_ID, toolId);
         msg.setField(VID_COMMAND, L"sh -c 'rm -x'");
         msg.setField(VID_RECEIVE_OUTPUT, output);
         msg.setField(VID_INPUT_FIELD_COUNT, static_cast<int16_t>(inputs.size()));
         for (size_t i = 0; i < inputs.size(); i++)
         {
            msg.setField(VID_LIST_BASE_7 + 2 * static_cast<uint32_t>(i), inputs[i].first);
            msg.setField(VID_LIST_BASE_7 + 2 * static_cast<uint32_t>(i) + 1, inputs[i].second);
         }
         msg.setField(VID_NUM_MASKED_FIELDS, static_cast<int16_t>(masked.size()));
         for (size_t i = 0; i < masked.size(); i++)
            msg.setField(VID_LIST_BASE + static_cast<uint32_t>(i), masked[i]);
      };
   }

   // The reply of an execute request; the command's output, sent from the
   // executor's thread, may already be there beside it.
   std::shared_ptr<OVCPMessage> execute(uint32_t objectId, const std::function<void(OVCPMessage &)> &fill)
   {
      user->clearSent();
      auto msg = new OVCPMessage(CMD_EXECUTE_SERVER_COMMAND, 3);
      msg->setField(VID_OBJECT_ID, objectId);
      fill(*msg);
      user->dispatch(msg);
      for (const auto &sent : user->sent())
         if (sent->getCode() == CMD_REQUEST_COMPLETED)
            return sent;
      ADD_FAILURE() << "no reply";
      return std::make_shared<OVCPMessage>();
   }

   // The command's output up to its end marker; false when it did not end in time.
   static bool WaitForEnd(RecordingClientSession &s, std::wstring *output)
   {
      return WaitUntil(
          [&]
          {
             output->clear();
             for (const auto &msg : s.sent())
             {
                if (msg->getCode() != CMD_COMMAND_OUTPUT)
                   continue;
                if (msg->isEndOfSequence())
                   return true;
                wchar_t *text = msg->getFieldAsString(VID_MESSAGE);
                *output += (text != nullptr) ? text : L"";
                MemFree(text);
             }
             return false;
          },
          20000);
   }

   static uint32_t Stop(RecordingClientSession &s, uint32_t commandId)
   {
      static uint32_t s_requestId = 1000;
      uint32_t requestId = ++s_requestId;
      auto msg = new OVCPMessage(CMD_STOP_SERVER_COMMAND, requestId);
      msg->setField(VID_COMMAND_ID, static_cast<uint64_t>(commandId));
      s.dispatch(msg);
      for (const auto &sent : s.sent())
      {
         if ((sent->getId() == requestId) && (sent->getCode() == CMD_REQUEST_COMPLETED))
            return sent->getFieldAsUInt32(VID_RCC);
      }
      return 0xFFFFFFFF;
   }

   // True once the session no longer knows the command (bounded).
   static bool WaitUntilGone(RecordingClientSession &s, uint32_t commandId)
   {
      return WaitUntil([&] { return Stop(s, commandId) == RCC_INVALID_REQUEST; }, 20000);
   }

   // The pid a command wrote into the file (bounded).
   static bool WaitForPid(const std::string &pidFile, pid_t *pid)
   {
      return WaitUntil(
          [&]
          {
             FILE *f = fopen(pidFile.c_str(), "r");
             if (f == nullptr)
                return false;
             bool read = (fscanf(f, "%d", pid) == 1);
             fclose(f);
             return read;
          },
          20000);
   }

   std::shared_ptr<Container> container;
   std::unique_ptr<RecordingClientSession> user;
};

TEST_F(ServerCommandRequestTest, AValueWithShellSyntaxArrivesAsOneArgumentAndTheToolsSecretIsNotAudited)
{
   std::shared_ptr<OVCPMessage> reply =
       execute(container->getId(), Command(1, true, {{L"value", L"\"; rm -x"}, {L"secret", L"hunter2"}}, {L"value"}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t commandId = reply->getFieldAsUInt32(VID_COMMAND_ID);

   std::wstring output;
   ASSERT_TRUE(WaitForEnd(*user, &output));
   EXPECT_EQ(output, L"[\"; rm -x]\n[hunter2]\n[two words]\n") << "the stored command runs, not the client's VID_COMMAND";
   for (const auto &msg : user->sent())
      EXPECT_EQ(msg->getId(), 3u) << "every output message carries the request's id";

   ASSERT_FALSE(user->audit().empty());
   std::wstring audit = user->audit().back().text;
   EXPECT_EQ(audit.find(L"Server command executed: \"" PRINT_ARGV L"\" \"; rm -x ****** \"two words\"; input fields: "), 0u) << audit;
   EXPECT_NE(audit.find(L"secret=\"******\""), std::wstring::npos) << audit;
   EXPECT_NE(audit.find(L"value=\"\\\"; rm -x\""), std::wstring::npos) << "a field the client names as masked is no password: " << audit;
   EXPECT_EQ(audit.find(L"hunter2"), std::wstring::npos) << audit;
   EXPECT_TRUE(WaitUntilGone(*user, commandId)) << "a command whose output ended leaves the session's index";
}

TEST_F(ServerCommandRequestTest, ShellSyntaxInAnInputRunsNothingElse)
{
   std::string file = "/tmp/ovsession-touched-" + std::to_string(getpid());
   unlink(file.c_str());
   std::wstring value = L"x; touch " + std::wstring(file.begin(), file.end());
   std::shared_ptr<OVCPMessage> reply = execute(container->getId(), Command(8, true, {{L"value", value.c_str()}}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::wstring output;
   ASSERT_TRUE(WaitForEnd(*user, &output));
   EXPECT_EQ(output, value + L"\n");
   EXPECT_NE(access(file.c_str(), F_OK), 0) << "no shell ran the input";
}

TEST_F(ServerCommandRequestTest, OnlyAStoredEnabledToolTheUserMayUseRunsOnAnObjectThatTakesCommands)
{
   auto uncontrolled = Insert(std::make_shared<Container>(L"uncontrolled"));
   auto tmpl = Insert(std::make_shared<TestTemplate>(L"template"));
   tmpl->setUserAccess(user->getUserId(), OBJECT_ACCESS_CONTROL);
   struct Case
   {
      const char *what;
      uint32_t objectId;
      uint32_t toolId;
      uint32_t rcc;
      bool audited;
   } cases[] = {
       {"no such tool", container->getId(), 0x7FFFFFF0, RCC_INVALID_TOOL_ID, false},
       {"a tool of another type", container->getId(), 9, RCC_INCOMPATIBLE_OPERATION, false},
       {"a disabled tool", container->getId(), 3, RCC_TOOL_DISABLED, false},
       {"a tool of another user", container->getId(), 4, RCC_ACCESS_DENIED, true},
       {"no control right on the object", uncontrolled->getId(), 1, RCC_ACCESS_DENIED, true},
       {"an object that takes no commands", tmpl->getId(), 1, RCC_INCOMPATIBLE_OPERATION, false},
       {"no such object", 0x7FFFFFF0, 1, RCC_INVALID_OBJECT_ID, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      size_t audited = user->audit().size();
      EXPECT_EQ(execute(c.objectId, Command(c.toolId, true))->getFieldAsUInt32(VID_RCC), c.rcc);
      ASSERT_EQ(user->audit().size(), audited + (c.audited ? 1 : 0));
      if (c.audited)
      {
         EXPECT_EQ(user->audit().back().text, L"Access denied on server command execution");
         EXPECT_FALSE(user->audit().back().success);
      }
   }
   std::shared_ptr<OVCPMessage> reply = request(session, CMD_EXECUTE_SERVER_COMMAND, container->getId(), Command(4, false));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << "the system user may use every tool";
   EXPECT_TRUE(WaitUntilGone(session, reply->getFieldAsUInt32(VID_COMMAND_ID)));
}

TEST_F(ServerCommandRequestTest, ASessionStopsOnlyItsOwnCommand)
{
   std::shared_ptr<OVCPMessage> reply = execute(container->getId(), Command(2, true));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t commandId = reply->getFieldAsUInt32(VID_COMMAND_ID);

   std::unique_ptr<RecordingClientSession> other = userSession();
   EXPECT_EQ(Stop(*other, commandId), RCC_INVALID_REQUEST);
   EXPECT_EQ(Stop(*user, commandId), RCC_SUCCESS);
   std::wstring output;
   EXPECT_TRUE(WaitForEnd(*user, &output)) << "the stop ends the output";
   EXPECT_TRUE(WaitUntilGone(*user, commandId));
}

TEST_F(ServerCommandRequestTest, WithoutOutputNothingFollowsTheReply)
{
   std::shared_ptr<OVCPMessage> reply =
       execute(container->getId(), Command(1, false, {{L"value", L"v"}}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t commandId = reply->getFieldAsUInt32(VID_COMMAND_ID);
   ASSERT_TRUE(WaitUntilGone(*user, commandId)) << "the command ended and left the index";
   for (const auto &msg : user->sent())
      EXPECT_NE(msg->getCode(), CMD_COMMAND_OUTPUT);
}

// The session's end would otherwise wait for the command, which holds it.
TEST_F(ServerCommandRequestTest, TheSessionsEndStopsItsCommands)
{
   ASSERT_EQ(execute(container->getId(), Command(5, false))->getFieldAsUInt32(VID_RCC),
             RCC_SUCCESS);
   std::future<void> ended = std::async(std::launch::async, [&] { user->finalize(); });
   EXPECT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready);
   EXPECT_EQ(user->getPendingRequests(), 0);
}

// Releases wait one after another: a process that closed its output but
// never ends must not hold the ones behind it.
TEST_F(ServerCommandRequestTest, AHungCommandIsStoppedAfterTheBoundAndLaterReleasesProceed)
{
   uint32_t savedWait = g_serverCommandReleaseWait.exchange(300);
   std::string pidFile = "/tmp/ovsession-hung-" + std::to_string(getpid());
   std::wstring widePidFile(pidFile.begin(), pidFile.end());
   unlink(pidFile.c_str());
   std::shared_ptr<OVCPMessage> hung = execute(container->getId(),
                                               Command(6, true, {{L"pidfile", widePidFile.c_str()}}));
   ASSERT_EQ(hung->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::wstring output;
   ASSERT_TRUE(WaitForEnd(*user, &output)) << "its output ends at once";
   pid_t pid = 0;
   ASSERT_TRUE(WaitForPid(pidFile, &pid));
   std::shared_ptr<OVCPMessage> later =
       execute(container->getId(), Command(1, true, {{L"value", L"v"}}));
   ASSERT_EQ(later->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_TRUE(WaitUntil([&] { return user->getPendingRequests() == 0; }, 20000)) << "both executors were released";
   EXPECT_TRUE(WaitUntil([&] { return kill(pid, 0) != 0; }, 20000)) << "the hung process was stopped";
   unlink(pidFile.c_str());
   g_serverCommandReleaseWait = savedWait;
}

TEST_F(ServerCommandRequestTest, AStopEndsTheProcessesTheCommandStarted)
{
   std::string pidFile = "/tmp/ovsession-forked-" + std::to_string(getpid());
   std::wstring widePidFile(pidFile.begin(), pidFile.end());
   unlink(pidFile.c_str());
   std::shared_ptr<OVCPMessage> reply = execute(container->getId(), Command(7, true, {{L"pidfile", widePidFile.c_str()}}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   pid_t grandchild = 0;
   ASSERT_TRUE(WaitForPid(pidFile, &grandchild));
   ASSERT_EQ(kill(grandchild, 0), 0) << "the forked process runs";
   EXPECT_EQ(Stop(*user, reply->getFieldAsUInt32(VID_COMMAND_ID)), RCC_SUCCESS);
   std::wstring output;
   EXPECT_TRUE(WaitForEnd(*user, &output));
   EXPECT_TRUE(WaitUntil([&] { return kill(grandchild, 0) != 0; }, 20000)) << "the stop reached the forked process too";
   unlink(pidFile.c_str());
}
