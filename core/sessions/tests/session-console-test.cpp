// The console's session list, against its exact text, for none, one and
// two sessions.
#include "capturing-console.h"
#include "recording-session.h"

#include <sessions/session-registry.h>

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
} // namespace
