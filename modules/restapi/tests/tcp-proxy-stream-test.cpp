// TCP proxy streams end to end: 100 MB echoed byte for byte, the client's
// bytes reaching a sink, the remote end closing and the agent link lost
// with and without control messages, before and after the client came,
// the data kept for a client that has not come (1,048,576 bytes kept, one
// more ends the session), and 1,000 sessions that leave no descriptor or
// thread behind.
#include "tcp-proxy-fixture.h"

#include "log-capture.h"
#include "loopback-socket.h"
#include "process-resources.h"
#include "wait-until.h"

#include <poll.h>
#include <sys/socket.h>

namespace
{
constexpr size_t PENDING_LIMIT = 1048576;

// Upgrades on the path, sends a masked close frame and reads until the
// server closes; false when the upgrade was refused or the server did not
// close within 10 s.
bool OpenAndCloseRaw(const std::string &path)
{
   int s = ConnectLoopbackFrom("127.0.0.1", GetRestAPIPort());
   if (s < 0)
      return false;
   std::string request = "GET " + path +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
   send(s, request.data(), request.size(), MSG_NOSIGNAL);
   std::string received;
   char buffer[4096];
   bool ended = false;
   bool closeSent = false;
   while (!ended)
   {
      pollfd p = {s, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0)
         break;
      ssize_t n = recv(s, buffer, sizeof(buffer), 0);
      if (n <= 0)
      {
         ended = true;
         break;
      }
      received.append(buffer, n);
      if (!closeSent && (received.find("\r\n\r\n") != std::string::npos))
      {
         // Close 1000, masked with a zero key.
         const unsigned char close[] = {0x88, 0x82, 0, 0, 0, 0, 0x03, 0xE8};
         send(s, close, sizeof(close), MSG_NOSIGNAL);
         closeSent = true;
      }
   }
   ::close(s);
   return ended && (received.compare(0, 12, "HTTP/1.1 101") == 0);
}
} // namespace

TEST_F(TcpProxyTest, HundredMegabytesComeBackByteForByte)
{
   SocatTarget echo("EXEC:cat");
   std::string ws = openTo(echo.port(), false);
   ASSERT_NE(ws, "");
   EXPECT_EQ(RunClient(ws, "echo", "104857600"), (std::vector<std::string>{"echoed 104857600", "close 1000"}));
}

TEST_F(TcpProxyTest, ClientBytesReachTheTargetAndTextFramesChangeNothing)
{
   // The sink writes what it got to a file; the session stays open until
   // the client closes, so the client closes after its bytes are out.
   std::string file = TempPath("tcp-proxy-sink");
   SocatTarget sink("SYSTEM:cat > " + file);
   std::string ws = openTo(sink.port(), false);
   ASSERT_NE(ws, "");
   std::thread client([&] { RunClient(ws, "send", "to-the-sink"); });
   EXPECT_TRUE(WaitUntil(
       [&]
       {
          FILE *f = fopen(file.c_str(), "rb");
          char content[64] = {};
          size_t n = (f != nullptr) ? fread(content, 1, sizeof(content) - 1, f) : 0;
          if (f != nullptr)
             fclose(f);
          return std::string(content, n) == "to-the-sink";
       },
       30000));
   // Text frames went nowhere; the lost agent link ends the session.
   agent.lastSession()->close();
   client.join();
   remove(file.c_str());
}

TEST_F(TcpProxyTest, RemoteCloseEndsTheSessionWithAndWithoutControlMessages)
{
   // Closes at once, before the client comes; the other closes after it
   // echoed five bytes, while the client is attached.
   SocatTarget closesAtOnce("EXEC:true");
   SocatTarget closesAfterFive("SYSTEM:head -c 5");
   struct Case
   {
      const char *what;
      const SocatTarget *target;
      bool controlMessages;
      std::vector<std::string> expected;
   } cases[] = {
       {"pending, control", &closesAtOnce, true, {R"({"type":"connected","channelId":)", R"({"type":"close","reason":"normal"})", "close 1000"}},
       {"pending, no control", &closesAtOnce, false, {"close 1000"}},
       {"attached, control", &closesAfterFive, true,
        {R"({"type":"connected","channelId":)", "binary 5 hello", R"({"type":"close","reason":"normal"})", "close 1000"}},
       {"attached, no control", &closesAfterFive, false, {"binary 5 hello", "close 1000"}},
   };
   for (const Case &c : cases)
   {
      LogCapture log(5);
      std::string ws = openTo(c.target->port(), c.controlMessages);
      ASSERT_NE(ws, "") << c.what;
      if (c.target == &closesAtOnce)
      {
         ASSERT_TRUE(WaitUntil([&] { return log.contains(L"remote end closed connection (normal)"); }, 30000)) << c.what;
      }
      std::vector<std::string> lines = RunClient(ws, (c.target == &closesAtOnce) ? "listen" : "send", "hello");
      ASSERT_EQ(lines.size(), c.expected.size()) << c.what << ": " << testing::PrintToString(lines);
      for (size_t i = 0; i < lines.size(); i++)
         EXPECT_EQ(lines[i].substr(0, c.expected[i].size()), c.expected[i]) << c.what << ", line " << i;
   }
}

TEST_F(TcpProxyTest, LostAgentLinkEndsTheSessionWithAndWithoutControlMessages)
{
   SocatTarget echo("EXEC:cat");
   for (bool controlMessages : {true, false})
   {
      LogCapture log(3);
      std::string ws = openTo(echo.port(), controlMessages);
      ASSERT_NE(ws, "");
      std::vector<std::string> lines;
      std::thread client([&] { lines = RunClient(ws, "listen"); });
      EXPECT_TRUE(WaitUntil([&] { return log.contains(L"TCP proxy WebSocket session started"); }, 30000));
      agent.lastSession()->close();
      client.join();
      std::vector<std::string> expected = {"close 1000"};
      if (controlMessages)
         expected = {"{\"type\":\"connected\",\"channelId\":", R"({"type":"close","reason":"agent_disconnect"})", "close 1000"};
      ASSERT_EQ(lines.size(), expected.size()) << testing::PrintToString(lines);
      for (size_t i = 0; i < lines.size(); i++)
         EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]);
   }
}

TEST_F(TcpProxyTest, DataBeforeTheClientComesIsKeptUpToTheLimit)
{
   // The target sends its bytes and stays, so that only the limit ends the session.
   SocatTarget exactlyTheLimit("SYSTEM:head -c " + std::to_string(PENDING_LIMIT) + " /dev/zero; sleep 120");
   SocatTarget oneMore("SYSTEM:head -c " + std::to_string(PENDING_LIMIT + 1) + " /dev/zero; sleep 120");

   LogCapture log(7);
   std::string ws = openTo(exactlyTheLimit.port(), true);
   ASSERT_NE(ws, "");
   ASSERT_TRUE(WaitUntil([&] { return log.contains(L" 1048576 bytes kept until the WebSocket attaches"); }, 30000));
   std::thread client;
   std::vector<std::string> lines;
   client = std::thread([&] { lines = RunClient(ws, "listen"); });
   EXPECT_TRUE(WaitUntil([&] { return log.contains(L"TCP proxy WebSocket session started"); }, 30000));
   // Ends the listening client.
   agent.lastSession()->close();
   client.join();
   ASSERT_GE(lines.size(), 2u) << testing::PrintToString(lines);
   EXPECT_EQ(lines[1], "binary 1048576") << "kept as one frame after the connected message";

   log.clear();
   ws = openTo(oneMore.port(), true);
   ASSERT_NE(ws, "");
   ASSERT_TRUE(WaitUntil([&] { return log.contains(L"bytes arrived before the WebSocket attached, closing session"); }, 30000));
   EXPECT_EQ(RunClient(ws, "listen"), (std::vector<std::string>{"close 1008"}));
}

TEST_F(TcpProxyTest, ThousandSessionsLeaveNoDescriptorOrThreadBehind)
{
   SocatTarget echo("EXEC:cat");
   // Warm-up: pools that start their threads on first use.
   for (int i = 0; i < 5; i++)
      ASSERT_TRUE(OpenAndCloseRaw(openTo(echo.port(), i % 2 == 0)));
   // The test agent keeps every link it served until it stops: it starts
   // anew before the count and stops after the sessions, so that only what
   // the server holds is counted.
   agent.stop();
   ASSERT_TRUE(agent.start());
   proxy->setAgentPort(agent.port());
   ProcessResources baseline = ProcessResources::now();
   for (int i = 0; i < 1000; i++)
      ASSERT_TRUE(OpenAndCloseRaw(openTo(echo.port(), i % 2 == 0))) << "session " << i;
   agent.stop();
   EXPECT_TRUE(WaitForResourcesBackTo(baseline, 60000)) << "descriptors " << ProcessResources::now().descriptors << " (were "
                                                       << baseline.descriptors << "), threads " << ProcessResources::now().threads
                                                       << " (were " << baseline.threads << ")";
}
