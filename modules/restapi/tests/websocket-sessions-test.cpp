// The one-time tokens of the WebSocket sessions: a token admits its session
// once and only while it is fresh, the clean-up destroys the sessions whose
// token was never used, the module schedules the clean-ups when it
// registers, and the loaded module closes an upgrade with a missing,
// malformed, unknown or null token with status 1008.
#include "restapi-server-fixture.h"
#include "websocket-sessions.h"

#include "log-capture.h"
#include "loopback-socket.h"
#include "wait-until.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace
{
class CountedSession : public WebSocketSession
{
 public:
   explicit CountedSession(int *destroyed) : m_destroyed(destroyed) {}
   ~CountedSession() override { (*m_destroyed)++; }
   void attach(SOCKET, MHD_UpgradeResponseHandle *) override {}

 private:
   int *m_destroyed;
};

// Bytes from the socket until it holds at least size of them, the peer
// closes or 10 s pass without any.
std::string ReadAtLeast(int s, std::string received, size_t size)
{
   char buffer[1024];
   while (received.size() < size)
   {
      pollfd p = {s, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0)
         break;
      ssize_t n = recv(s, buffer, sizeof(buffer), 0);
      if (n <= 0)
         break;
      received.append(buffer, n);
   }
   return received;
}

// The close status the server sends right after switching protocols on the
// path, or -1 when it did not switch or sent no close frame.
int CloseStatusOfUpgrade(const std::string &path)
{
   int s = ConnectLoopbackFrom("127.0.0.1", GetRestAPIPort());
   if (s < 0)
      return -1;
   std::string request = "GET " + path +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
   send(s, request.data(), request.size(), MSG_NOSIGNAL);
   std::string received;
   size_t headerEnd;
   while ((headerEnd = received.find("\r\n\r\n")) == std::string::npos)
   {
      std::string more = ReadAtLeast(s, received, received.size() + 1);
      if (more.size() == received.size())
         break;
      received = more;
   }
   int status = -1;
   if ((headerEnd != std::string::npos) && (received.compare(0, 12, "HTTP/1.1 101") == 0))
   {
      std::string frame = ReadAtLeast(s, received.substr(headerEnd + 4), 4);
      if ((frame.size() >= 4) && (static_cast<uint8_t>(frame[0]) == 0x88) && (frame[1] >= 2))
         status = (static_cast<uint8_t>(frame[2]) << 8) | static_cast<uint8_t>(frame[3]);
   }
   close(s);
   return status;
}
} // namespace

TEST(WebSocketSessionRegistryTest, ATokenAdmitsItsSessionOnceWhileFresh)
{
   WebSocketSessionRegistry registry(L"restapi.test", L"Test", 60);
   int destroyed = 0;
   const time_t created = 1000000;
   uuid token = registry.add(std::make_unique<CountedSession>(&destroyed), created);
   EXPECT_FALSE(token.isNull());

   std::unique_ptr<WebSocketSession> session;
   EXPECT_EQ(registry.take(token, created + WebSocketSessionRegistry::CONNECTION_MAX_AGE, &session), SessionTakeResult::Taken);
   EXPECT_NE(session, nullptr);
   EXPECT_EQ(registry.size(), 0u);
   EXPECT_EQ(registry.take(token, created, &session), SessionTakeResult::NotFound);
   session.reset();
   EXPECT_EQ(destroyed, 1);

   uuid late = registry.add(std::make_unique<CountedSession>(&destroyed), created);
   std::unique_ptr<WebSocketSession> none;
   EXPECT_EQ(registry.take(late, created + WebSocketSessionRegistry::CONNECTION_MAX_AGE + 1, &none), SessionTakeResult::Expired);
   EXPECT_EQ(none, nullptr);
   EXPECT_EQ(destroyed, 2);
   EXPECT_EQ(registry.take(late, created, &none), SessionTakeResult::NotFound);
}

TEST(WebSocketSessionRegistryTest, TheCleanupDestroysOnlyTokensPastItsAge)
{
   // The three kinds keep an unused token 60, 60 and 30 seconds.
   for (WebSocketSessionRegistry *kind : {&g_tcpProxySessions, &g_serverConsoleSessions, &g_sshTerminalSessions})
   {
      const time_t maxAge = (kind == &g_sshTerminalSessions) ? 30 : 60;
      int destroyed = 0;
      const time_t created = 2000000;
      uuid old = kind->add(std::make_unique<CountedSession>(&destroyed), created);
      uuid fresh = kind->add(std::make_unique<CountedSession>(&destroyed), created + 1);
      EXPECT_EQ(kind->removeExpired(created + maxAge), 0) << kind->kindName();
      EXPECT_EQ(kind->removeExpired(created + maxAge + 1), 1) << kind->kindName();
      EXPECT_EQ(destroyed, 1) << kind->kindName();
      std::unique_ptr<WebSocketSession> session;
      EXPECT_EQ(kind->take(old, created + maxAge + 1, &session), SessionTakeResult::NotFound) << kind->kindName();
      EXPECT_EQ(kind->removeExpired(created + maxAge + 2), 1) << kind->kindName();
      EXPECT_EQ(kind->take(fresh, created, &session), SessionTakeResult::NotFound) << kind->kindName();
      EXPECT_EQ(destroyed, 2) << kind->kindName();
   }
}

class WebSocketUpgradeTest : public RestApiServerTest
{
};

TEST_F(WebSocketUpgradeTest, TheModuleSchedulesItsThreeCleanupsOnTheMainPool)
{
   ThreadPoolInfo info;
   ThreadPoolGetInfo(g_mainThreadPool, &info);
   EXPECT_GE(info.scheduledRequests, 3);
}

TEST_F(WebSocketUpgradeTest, AnUpgradeWithoutAGoodTokenIsClosedWith1008)
{
   char text[64];
   const std::string unused = uuid::generate().toStringA(text);
   struct Token
   {
      std::string text;
      const wchar_t *refusal;
   };
   const Token tokens[] = {{"", L"no token provided"},
                           {"x", L"invalid token format"},
                           {"00000000-0000-0000-0000-000000000000", L"invalid token format"},
                           {unused, L"token not found"}};
   // Each kind says why it refused.
   const std::pair<const char *, const wchar_t *> routes[] = {{"/v1/tcp-proxy/", L"TCP proxy"},
                                                              {"/v1/server-console/session/", L"Server console"},
                                                              {"/v1/ssh-terminal/", L"SSH terminal"},
                                                              {"/v1/object-tools/output/", L"Tool output"},
                                                              {"/v1/script-executions/output/", L"Script output"}};
   for (const auto &[route, kind] : routes)
   {
      for (const Token &token : tokens)
      {
         LogCapture log;
         EXPECT_EQ(CloseStatusOfUpgrade(route + token.text), 1008) << route << token.text;
         if (kind != nullptr)
         {
            std::wstring line = std::wstring(kind) + L" WebSocket connection rejected: " + token.refusal;
            EXPECT_TRUE(WaitUntil([&] { return log.contains(line); })) << route << token.text << ": " << log.dump();
         }
      }
   }
}
