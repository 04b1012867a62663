// Server commands from a client: only a stored server-command tool the user
// may use runs, split before its input fields are filled in, so a value with
// shell syntax reaches the program as one argument; its output streams back
// under the request's id and a session stops only its own commands.
#include "object-request-fixture.h"
#include "wait-until.h"

#include <ovcore-classes-container.h>

#include <chrono>
#include <cstdint>
#include <future>

namespace
{
const uint32_t EVERYONE = 0x40000000;

void StoreTool(uint32_t id, const std::wstring &command, uint32_t flags, uint32_t allowed)
{
   std::wstring quoted;
   for (wchar_t ch : command)
      quoted += (ch == L'\'') ? L"''" : std::wstring(1, ch);
   ExecuteSQL((L"INSERT INTO object_tools (tool_id,guid,tool_name,tool_type,tool_data,flags,remote_port,applicable_classes) VALUES (" +
               std::to_wstring(id) + L",'00000000-0000-0000-0000-00000000000" + std::to_wstring(id) + L"','tool',6,'" + quoted + L"'," +
               std::to_wstring(flags) + L",0,0)")
                  .c_str());
   ExecuteSQL((L"INSERT INTO object_tools_acl (tool_id,user_id) VALUES (" + std::to_wstring(id) + L"," + std::to_wstring(allowed) + L")").c_str());
}

const std::wstring PRINT_COMMAND = L"\"" PRINT_ARGV L"\" %(in:value) %(in:secret) \"two words\"";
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
      ClearTables({L"object_tools", L"object_tools_acl"});
      StoreTool(1, PRINT_COMMAND, 0, EVERYONE);
      StoreTool(2, SLEEP_COMMAND, 0, EVERYONE);
      StoreTool(3, DISABLED_COMMAND, 0x004, EVERYONE);
      StoreTool(4, OTHERS_COMMAND, 0, 0x7777);
      StoreTool(5, LONG_COMMAND, 0, EVERYONE);
      StoreTool(6, HUNG_COMMAND, 0, EVERYONE);
      container = Insert(std::make_shared<Container>(L"commands"));
      user = userSession();
      container->setUserAccess(user->getUserId(), OBJECT_ACCESS_CONTROL);
   }
   void TearDown() override
   {
      user.reset();
      ClearTables({L"object_tools", L"object_tools_acl"});
      ObjectRequestTest::TearDown();
   }

   static std::function<void(OVCPMessage &)> Command(const std::wstring &command, bool output,
                                                     std::vector<std::pair<const wchar_t *, const wchar_t *>> inputs = {},
                                                     std::vector<const wchar_t *> masked = {})
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_COMMAND, command.c_str());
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

   std::shared_ptr<Container> container;
   std::unique_ptr<RecordingClientSession> user;
};

TEST_F(ServerCommandRequestTest, AValueWithShellSyntaxArrivesAsOneArgumentAndTheSecretIsNotAudited)
{
   std::shared_ptr<OVCPMessage> reply = execute(
       container->getId(),
       Command(PRINT_COMMAND, true, {{L"value", L"\"; rm -x"}, {L"secret", L"hunter2"}}, {L"secret"}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t commandId = reply->getFieldAsUInt32(VID_COMMAND_ID);

   std::wstring output;
   ASSERT_TRUE(WaitForEnd(*user, &output));
   EXPECT_EQ(output, L"[\"; rm -x]\n[hunter2]\n[two words]\n");
   for (const auto &msg : user->sent())
      EXPECT_EQ(msg->getId(), 3u) << "every output message carries the request's id";

   ASSERT_FALSE(user->audit().empty());
   std::wstring audit = user->audit().back().text;
   EXPECT_EQ(audit.find(L"Server command executed: \"" PRINT_ARGV L"\" \"; rm -x ****** \"two words\"; input fields: "), 0u) << audit;
   EXPECT_NE(audit.find(L"secret=\"******\""), std::wstring::npos) << audit;
   EXPECT_NE(audit.find(L"value=\"\\\"; rm -x\""), std::wstring::npos) << audit;
   EXPECT_EQ(audit.find(L"hunter2"), std::wstring::npos) << audit;
   EXPECT_TRUE(WaitUntilGone(*user, commandId)) << "a command whose output ended leaves the session's index";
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
      std::wstring command;
      uint32_t rcc;
      bool audited;
   } cases[] = {
       {"a command line of the client's own", container->getId(), L"sh -c 'rm -x'", RCC_ACCESS_DENIED, true},
       {"a tool's command with an argument added", container->getId(), SLEEP_COMMAND + L" ; rm -x", RCC_ACCESS_DENIED, true},
       {"a disabled tool", container->getId(), DISABLED_COMMAND, RCC_ACCESS_DENIED, true},
       {"a tool of another user", container->getId(), OTHERS_COMMAND, RCC_ACCESS_DENIED, true},
       {"no control right on the object", uncontrolled->getId(), PRINT_COMMAND, RCC_ACCESS_DENIED, true},
       {"an object that takes no commands", tmpl->getId(), PRINT_COMMAND, RCC_INCOMPATIBLE_OPERATION, false},
       {"no such object", 0x7FFFFFF0, PRINT_COMMAND, RCC_INVALID_OBJECT_ID, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      size_t audited = user->audit().size();
      EXPECT_EQ(execute(c.objectId, Command(c.command, true))->getFieldAsUInt32(VID_RCC), c.rcc);
      ASSERT_EQ(user->audit().size(), audited + (c.audited ? 1 : 0));
      if (c.audited)
      {
         EXPECT_EQ(user->audit().back().text, L"Access denied on server command execution");
         EXPECT_FALSE(user->audit().back().success);
      }
   }
   std::shared_ptr<OVCPMessage> reply = request(session, CMD_EXECUTE_SERVER_COMMAND, container->getId(), Command(OTHERS_COMMAND, false));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << "the system user may use every tool";
   EXPECT_TRUE(WaitUntilGone(session, reply->getFieldAsUInt32(VID_COMMAND_ID)));
}

TEST_F(ServerCommandRequestTest, ASessionStopsOnlyItsOwnCommand)
{
   std::shared_ptr<OVCPMessage> reply = execute(container->getId(), Command(SLEEP_COMMAND, true));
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
       execute(container->getId(), Command(PRINT_COMMAND, false, {{L"value", L"v"}}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t commandId = reply->getFieldAsUInt32(VID_COMMAND_ID);
   ASSERT_TRUE(WaitUntilGone(*user, commandId)) << "the command ended and left the index";
   for (const auto &msg : user->sent())
      EXPECT_NE(msg->getCode(), CMD_COMMAND_OUTPUT);
}

// The session's end would otherwise wait for the command, which holds it.
TEST_F(ServerCommandRequestTest, TheSessionsEndStopsItsCommands)
{
   ASSERT_EQ(execute(container->getId(), Command(LONG_COMMAND, false))->getFieldAsUInt32(VID_RCC),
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
                                               Command(HUNG_COMMAND, true, {{L"pidfile", widePidFile.c_str()}}));
   ASSERT_EQ(hung->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::wstring output;
   ASSERT_TRUE(WaitForEnd(*user, &output)) << "its output ends at once";
   pid_t pid = 0;
   ASSERT_TRUE(WaitUntil(
       [&]
       {
          FILE *f = fopen(pidFile.c_str(), "r");
          if (f == nullptr)
             return false;
          bool read = (fscanf(f, "%d", &pid) == 1);
          fclose(f);
          return read;
       },
       20000));
   std::shared_ptr<OVCPMessage> later =
       execute(container->getId(), Command(PRINT_COMMAND, true, {{L"value", L"v"}}));
   ASSERT_EQ(later->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_TRUE(WaitUntil([&] { return user->getPendingRequests() == 0; }, 20000)) << "both executors were released";
   EXPECT_TRUE(WaitUntil([&] { return kill(pid, 0) != 0; }, 20000)) << "the hung process was stopped";
   unlink(pidFile.c_str());
   g_serverCommandReleaseWait = savedWait;
}
