// The client port of a whole server in the foreground, as the quick start
// runs it, with the client sessions' debug lines at level 4: those lines
// reach the console writer, which enumerates the sessions on the thread
// that logs. Connections not logged in fill the share and newcomers take
// their places; the port keeps serving logins and SIGTERM still stops the
// server.
#include "orvaned-client-port.h"

#include "loopback-socket.h"

#include <csignal>
#include <string>
#include <vector>

namespace
{
// Six addresses of two each fill the twelve places of sixteen sessions.
constexpr int HOLDER_ADDRESSES = 6;
constexpr int PER_ADDRESS = 2;
constexpr int NEWCOMERS = 3;

class ClientPortServerTest : public OrvanedClientPortTest
{
 protected:
   void SetUp() override
   {
      ASSERT_NO_FATAL_FAILURE(startServer("MaxClientSessions = 16\n", {{"Client.MaxPreLoginSessionsPerAddress", std::to_string(PER_ADDRESS)}},
                                          {"-D", "4"}));
   }
   void TearDown() override
   {
      for (int s : m_idle)
         close(s);
   }

   int connectFrom(const std::string &source)
   {
      int s = ConnectLoopbackFrom(source.c_str(), m_port);
      EXPECT_GE(s, 0) << source;
      m_idle.push_back(s);
      return s;
   }

   std::vector<int> m_idle;
};

TEST_F(ClientPortServerTest, DisplacementsLoggedToTheConsoleLeaveThePortServingAndTheServerStops)
{
   for (int a = 0; a < HOLDER_ADDRESSES; a++)
      for (int i = 0; i < PER_ADDRESS; i++)
         connectFrom("127.0.0." + std::to_string(10 + a));
   for (int n = 0; n < NEWCOMERS; n++)
      connectFrom("127.0.0." + std::to_string(50 + n));
   EXPECT_TRUE(m_server->waitForOutput("its place taken by a new connection", 60)) << "no displacement reached the console\n"
                                                                                  << m_server->output();

   OVCPTestClient admin;
   ASSERT_TRUE(admin.connect(InetAddress::parse("127.0.0.1"), m_port));
   EXPECT_EQ(LogInAsAdmin(admin, PASSWORD), static_cast<uint32_t>(RCC_SUCCESS)) << "the port stopped serving logins";
   admin.close();

   m_server->sendSignal(SIGTERM);
   EXPECT_EQ(m_server->waitForExit(60), 0) << "the server did not stop\n" << m_server->output();
}
} // namespace
