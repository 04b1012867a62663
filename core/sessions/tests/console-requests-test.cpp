// A client's server console: opened once and kept, closed only when open,
// commands of the real interpreter whose output reaches the client before
// the reply, the session end that "exit" marks and the shutdown that "down"
// starts on a thread of its own.
#include "recording-client-session.h"
#include "wait-until.h"

#include <ovcore-security-system-rights.h>
#include <ovcore-server-console.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Console requests are dispatched to a session that records what it sends, and the tests read the
// recorded messages back. Commands run only while the session's console is open, so the tests that
// expect output or a shutdown open it first. The shutdown handler is replaced by one that notes
// its thread in these variables, which the test thread then polls.
std::atomic<bool> s_shutdownAsked{false};
std::atomic<bool> s_shutdownOnOwnThread{false};
// Set before "down" is dispatched, because the handler compares against it from another thread.
std::thread::id s_requestThread;

void RecordShutdown()
{
   // Stored before s_shutdownAsked: the test waits for that flag and then reads this one, so the
   // other order could show it a stale false.
   s_shutdownOnOwnThread = (std::this_thread::get_id() != s_requestThread);
   s_shutdownAsked = true;
}

class ConsoleRequestTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // The interpreter is the real one, but "down" reaches RecordShutdown, so the test process
      // keeps running.
      SetRemoteConsoleHandlers(ProcessConsoleCommand, RecordShutdown);
      session.setUserForTest(5, SYSTEM_ACCESS_SERVER_CONSOLE);
      session.enterState(true, true);
   }
   void TearDown() override { SetRemoteConsoleHandlers(nullptr, nullptr); }

   std::vector<std::shared_ptr<OVCPMessage>> run(RecordingClientSession &s, uint16_t code, const wchar_t *command = nullptr)
   {
      // Drops what earlier requests sent, so the returned messages belong to this request alone.
      s.clearSent();
      auto msg = new OVCPMessage(code, 11);
      if (command != nullptr)
         msg->setField(VID_COMMAND, command);
      s.dispatch(msg);
      return s.sent();
   }
   uint32_t result(RecordingClientSession &s, uint16_t code, const wchar_t *command = nullptr)
   {
      std::vector<std::shared_ptr<OVCPMessage>> sent = run(s, code, command);
      // The reply is the last message, after any console output. If nothing was sent, 0xFFFFFFFF
      // stands in, which differs from the codes expected here and avoids back() on an empty
      // vector.
      return sent.empty() ? 0xFFFFFFFF : sent.back()->getFieldAsUInt32(VID_RCC);
   }

   RecordingClientSession session;
};
} // namespace

TEST_F(ConsoleRequestTest, OpenTwiceKeepsTheConsoleAndCloseNeedsItOpen)
{
   EXPECT_EQ(result(session, CMD_CLOSE_CONSOLE), RCC_OUT_OF_STATE_REQUEST);
   EXPECT_EQ(result(session, CMD_OPEN_CONSOLE), RCC_SUCCESS);
   EXPECT_EQ(result(session, CMD_OPEN_CONSOLE), RCC_SUCCESS);
   EXPECT_NE(session.getFlags() & CS_FLAG_CONSOLE_OPEN, 0u);
   EXPECT_EQ(result(session, CMD_CLOSE_CONSOLE), RCC_SUCCESS);
   EXPECT_EQ(session.getFlags() & CS_FLAG_CONSOLE_OPEN, 0u);
   EXPECT_EQ(result(session, CMD_CLOSE_CONSOLE), RCC_OUT_OF_STATE_REQUEST);
   // The user still holds the console right, so the refusal comes from the closed console.
   EXPECT_EQ(result(session, CMD_CONSOLE_COMMAND, L"help"), RCC_ACCESS_DENIED) << "a closed console runs nothing";
}

TEST_F(ConsoleRequestTest, WithoutTheRightNothingOpensOrRuns)
{
   RecordingClientSession plain(6);
   plain.setUserForTest(6, SYSTEM_ACCESS_READ_SERVER_FILES);
   plain.enterState(true, true);
   // Closing also gives RCC_ACCESS_DENIED, although the console was never opened: the right is
   // checked before the state.
   for (uint16_t code : {CMD_OPEN_CONSOLE, CMD_CLOSE_CONSOLE, CMD_CONSOLE_COMMAND})
      EXPECT_EQ(result(plain, code, L"help"), RCC_ACCESS_DENIED) << "code " << code;
   EXPECT_EQ(plain.getFlags() & CS_FLAG_CONSOLE_OPEN, 0u);
}

TEST_F(ConsoleRequestTest, OutputArrivesBeforeTheReply)
{
   ASSERT_EQ(result(session, CMD_OPEN_CONSOLE), RCC_SUCCESS);
   std::vector<std::shared_ptr<OVCPMessage>> sent = run(session, CMD_CONSOLE_COMMAND, L"help");
   // At least one line of output and the reply; the loop below stops one short of the end to leave
   // the reply out.
   ASSERT_GE(sent.size(), 2u);
   for (size_t i = 0; i + 1 < sent.size(); i++)
   {
      EXPECT_EQ(sent[i]->getCode(), CMD_ADM_MESSAGE);
      EXPECT_TRUE(sent[i]->isFieldExist(VID_MESSAGE));
   }
   EXPECT_EQ(sent.back()->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(sent.back()->getId(), 11u);
   EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_FALSE(sent.back()->isEndOfSequence());

   sent = run(session, CMD_CONSOLE_COMMAND, L"exit");
   ASSERT_FALSE(sent.empty());
   EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // The "help" reply above has this flag clear, so the client can tell from the reply alone that
   // the console session ended.
   EXPECT_TRUE(sent.back()->isEndOfSequence()) << "exit ends the remote console";
}

TEST_F(ConsoleRequestTest, ShutdownIsAnsweredAndRunsOnItsOwnThread)
{
   ASSERT_EQ(result(session, CMD_OPEN_CONSOLE), RCC_SUCCESS);
   s_requestThread = std::this_thread::get_id();
   EXPECT_EQ(result(session, CMD_CONSOLE_COMMAND, L"down"), RCC_SUCCESS);
   // The reply to "down" can come before the handler has run, hence the wait.
   EXPECT_TRUE(WaitUntil([] { return s_shutdownAsked.load(); }, 10000));
   EXPECT_TRUE(s_shutdownOnOwnThread);
}
