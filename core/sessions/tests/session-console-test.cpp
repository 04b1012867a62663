// The console's session list, against its exact text, for none, one and
// two sessions, and its KILL and NOTIFY commands.
#include "capturing-console.h"
#include "recording-session.h"

#include <sessions/session-registry.h>

#include <ovcore-server-console.h>
#include <ovcore-sessions-console.h>
#include <ovcore-sessions-count.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
const wchar_t *const HEADER = L" ID  | ADDRESS                        | WEB SERVER           | TYPE    | CIPHER   | USER                 | CLIENT\n"
                              L"-----+--------------------------------+----------------------+---------+----------+----------------------+"
                              L"----------------------------\n";

std::wstring SessionList()
{
   CapturingConsole console;
   DumpClientSessions(&console);
   return console.output;
}

TEST(SessionConsoleTest, ListShowsEverySessionAndTheCount)
{
   InitClientSessionRegistry();
   EXPECT_EQ(SessionList(), std::wstring(HEADER) + L"\n0 active sessions\n\n");

   RecordingSession alice(5, L"alice");
   alice.setClientType(CLIENT_TYPE_WEB);
   ASSERT_TRUE(alice.enroll());
   EXPECT_EQ(SessionList(), std::wstring(HEADER) +
                                L" 0   |                                |                      | WEB     | NONE     | alice                | n/a\n"
                                L"\n1 active session\n\n");

   RecordingSession app(6, L"a-login-name-of-more-than-twenty", InetAddress::LOOPBACK);
   app.setClientType(CLIENT_TYPE_APP);
   ASSERT_TRUE(app.enroll());
   app.setFlag(CS_FLAG_CONNECTION_BROKEN);
   EXPECT_EQ(SessionList(), std::wstring(HEADER) +
                                L" 0   |                                |                      | WEB     | NONE     | alice                | n/a\n"
                                L" 1   | 127.0.0.1                      |                      | APP     | NONE     | a-login-name-of-more-than-twenty | n/a\n"
                                L"\n2 active sessions\n\n")
       << "a closing session is listed too";
}
std::wstring ConsoleOutput(const wchar_t *line)
{
   CapturingConsole console;
   ProcessConsoleCommand(line, &console);
   return console.output;
}

TEST(SessionConsoleTest, KillAndNotifyReachOnlyARegisteredSession)
{
   InitClientSessionRegistry();
   RecordingSession session(5, L"alice");
   ASSERT_TRUE(session.enroll());
   EXPECT_EQ(ConsoleOutput(L"notify 0 42 7"), L"");
   EXPECT_EQ(ConsoleOutput(L"notify 1 42"), L"Invalid session ID\n");
   EXPECT_EQ(ConsoleOutput(L"kill 1"), L"Invalid session ID\n");
   EXPECT_FALSE(session.isClosing());
   EXPECT_NE(ConsoleOutput(L"show sessions").find(L"| alice                | n/a\n\n1 active session\n"), std::wstring::npos);

   EXPECT_EQ(ConsoleOutput(L"kill 0"), L"Session killed\n");
   EXPECT_TRUE(session.isClosing());
   std::vector<std::pair<uint32_t, uint32_t>> expected = {{42, 7}, {NOTIFY_SESSION_KILLED, 0}};
   EXPECT_EQ(session.notices, expected);
}
} // namespace
