// The client port of a whole server in the foreground, as the quick start
// runs it. With the client sessions' debug lines at level 4, which reach
// the console writer, which enumerates the sessions on the thread that
// logs: connections not logged in fill the share and newcomers take their
// places; the port keeps serving logins and SIGTERM still stops the server.
// And peers guessing passwords of names that have no account, side by
// side, raise the server's peak memory by no more than the hashing budget.
#include "orvaned-client-port.h"

#include "loopback-socket.h"

#include <atomic>
#include <csignal>
#include <thread>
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

   // A busy machine may let a login's reply come late; a port that stopped
   // serving gives none.
   EXPECT_TRUE(WaitUntil(
       [this]
       {
          OVCPTestClient admin;
          return admin.connect(InetAddress::parse("127.0.0.1"), m_port) && (LogInAsAdmin(admin, PASSWORD) == RCC_SUCCESS);
       },
       60000))
       << "the port stopped serving logins";

   m_server->sendSignal(SIGTERM);
   EXPECT_EQ(m_server->waitForExit(60), 0) << "the server did not stop\n" << m_server->output();
}

// Each guess runs Argon2id at the default 64 MiB against the stand-in hash;
// the count cap is set far above the budget's four runs, so that only the
// budget holds them.
class GuessingServerTest : public OrvanedClientPortTest
{
 protected:
   static constexpr int GUESSERS = 16;
   static constexpr int GUESSES_EACH = 3;
   // The guesses queue for the budget's runs: on a busy machine one may wait
   // long for its turn. Only a guard against a hang.
   static constexpr uint32_t GUESS_WAIT_MS = 120000;
   // The default budget, and room for what else a login allocates.
   static constexpr int64_t MOST_GROWTH_KB = (256 + 96) * 1024;

   void SetUp() override { ASSERT_NO_FATAL_FAILURE(startServer("", {{"Server.Security.PasswordHash.MaxConcurrentRuns", "64"}}, {"-D", "1"})); }
};

TEST_F(GuessingServerTest, GuessesWithoutAnAccountSideBySideStayWithinTheHashingMemoryBudget)
{
   int64_t startKb = StatusKilobytes(m_server->pid(), "VmHWM");
   ASSERT_GT(startKb, 0);
   std::atomic<int> refused{0};
   std::vector<std::thread> guessers;
   for (int g = 0; g < GUESSERS; g++)
      guessers.emplace_back(
          [&, g]
          {
             std::string source = "127.0.0." + std::to_string(100 + g);
             for (int i = 0; i < GUESSES_EACH; i++)
             {
                OVCPTestClient client;
                int s = ConnectLoopbackFrom(source.c_str(), m_port);
                if (s < 0)
                   continue;
                client.adopt(s);
                if (client.startEncryption(false, GUESS_WAIT_MS) != RCC_SUCCESS)
                   continue;
                OVCPMessage login(CMD_LOGIN, 0);
                login.setFieldFromUtf8String(VID_LOGIN_NAME, ("nobody-" + std::to_string(g) + "-" + std::to_string(i)).c_str());
                login.setFieldFromUtf8String(VID_PASSWORD, "guess");
                login.setField(VID_AUTH_TYPE, static_cast<int16_t>(0));
                std::unique_ptr<OVCPMessage> reply = client.request(&login, GUESS_WAIT_MS);
                if ((reply != nullptr) && (reply->getFieldAsUInt32(VID_RCC) == RCC_ACCESS_DENIED))
                   refused++;
             }
          });
   for (std::thread &t : guessers)
      t.join();
   EXPECT_EQ(refused.load(), GUESSERS * GUESSES_EACH) << "every guess is answered, refused";
   int64_t peakKb = StatusKilobytes(m_server->pid(), "VmHWM");
   EXPECT_LT(peakKb - startKb, MOST_GROWTH_KB) << "peak " << peakKb << " kB from " << startKb << " kB";
}
} // namespace
