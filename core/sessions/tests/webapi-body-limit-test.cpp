// Request body limits over raw sockets on 127.0.0.1: on the login route a
// declared length over its small limit is refused before the body is read,
// a chunked or compressed body as it grows past it, and a login within it
// still logs in; many big bodies, refused by the login route or taken by a
// route of the general limit, leave the process's memory where it was once
// their requests end.
#include "core-db-environment.h"
#include "security/userdb-internal.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-sessions-webapi.h>
#include <ovcore-sessions.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int ANSWER_WAIT_MS = 10000;

class HttpPeer
{
 public:
   HttpPeer() : m_socket(socket(AF_INET, SOCK_STREAM, 0))
   {
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(GetRestAPIPort());
      m_connected = connect(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
   }
   ~HttpPeer() { close(m_socket); }
   HttpPeer(const HttpPeer &) = delete;
   HttpPeer &operator=(const HttpPeer &) = delete;

   bool connected() const { return m_connected; }
   // Ends a send blocked on a server that stopped reading.
   void hangUp() const { shutdown(m_socket, SHUT_RDWR); }

   // False once the server has stopped taking bytes.
   bool send(const std::string &bytes) const
   {
      for (size_t done = 0; done < bytes.size();)
      {
         ssize_t n = ::send(m_socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
         if (n <= 0)
            return false;
         done += static_cast<size_t>(n);
      }
      return true;
   }

   // Reads until the server closes the connection; false when it did not
   // within the wait.
   bool awaitServerClose(int waitMs) const
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
      for (;;)
      {
         auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
         pollfd p = {m_socket, POLLIN, 0};
         if ((left <= 0) || (poll(&p, 1, static_cast<int>(left)) <= 0))
            return false;
         char buffer[4096];
         if (recv(m_socket, buffer, sizeof(buffer), 0) <= 0)
            return true;
      }
   }

   // The status of the answer and its body, 0 when none came within the wait.
   int answer(std::string *body = nullptr) const
   {
      std::string reply;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ANSWER_WAIT_MS);
      size_t headEnd;
      while ((headEnd = reply.find("\r\n\r\n")) == std::string::npos || !hasWholeBody(reply, headEnd))
      {
         auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
         pollfd p = {m_socket, POLLIN, 0};
         if ((left <= 0) || (poll(&p, 1, static_cast<int>(left)) <= 0))
            return 0;
         char buffer[4096];
         ssize_t n = recv(m_socket, buffer, sizeof(buffer), 0);
         if (n <= 0)
            break;
         reply.append(buffer, static_cast<size_t>(n));
      }
      if ((reply.size() < 12) || (reply.compare(0, 5, "HTTP/") != 0))
         return 0;
      if ((body != nullptr) && (headEnd != std::string::npos))
         *body = reply.substr(headEnd + 4);
      return atoi(reply.c_str() + 9);
   }

 private:
   static bool hasWholeBody(const std::string &reply, size_t headEnd)
   {
      size_t length = reply.find("Content-Length: ");
      if ((length == std::string::npos) || (length > headEnd))
         return true;
      return reply.size() >= headEnd + 4 + strtoul(reply.c_str() + length + 16, nullptr, 10);
   }

   int m_socket;
   bool m_connected = false;
};

std::string PostHead(const std::string &path, const std::string &extraHeaders)
{
   return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extraHeaders + "\r\n";
}

std::string LoginHead(const std::string &extraHeaders)
{
   return PostHead("/v1/login", extraHeaders);
}

std::string Chunk(const std::string &data)
{
   char size[32];
   snprintf(size, sizeof(size), "%zx\r\n", data.size());
   return size + data + "\r\n";
}

// A JSON login body padded with blanks to the given size.
std::string PaddedLogin(size_t size)
{
   std::string body = "{\"username\":\"nobody\",\"password\":\"x\"}";
   body.insert(1, std::string(size - body.size(), ' '));
   return body;
}

std::string Gzipped(const std::string &data)
{
   z_stream stream = {};
   deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
   std::string out(deflateBound(&stream, data.size()), '\0');
   stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
   stream.avail_in = static_cast<uInt>(data.size());
   stream.next_out = reinterpret_cast<Bytef *>(out.data());
   stream.avail_out = static_cast<uInt>(out.size());
   deflate(&stream, Z_FINISH);
   out.resize(stream.total_out);
   deflateEnd(&stream);
   return out;
}

// Sends chunks of a login body that never ends until the server stops
// taking them; the status it answered with.
int EndlessChunkedLogin()
{
   HttpPeer peer;
   if (!peer.connected() || !peer.send(LoginHead("Transfer-Encoding: chunked\r\n")))
      return -1;
   std::atomic<bool> stop{false};
   std::thread writer(
      [&]
      {
         const std::string chunk = Chunk(std::string(65536, ' '));
         while (!stop && peer.send(chunk))
            ;
      });
   int status = peer.answer();
   stop = true;
   peer.hangUp();
   writer.join();
   return status;
}

long ResidentKB()
{
   FILE *status = fopen("/proc/self/status", "r");
   long kb = -1;
   char line[256];
   while ((status != nullptr) && fgets(line, sizeof(line), status))
      if (sscanf(line, "VmRSS: %ld", &kb) == 1)
         break;
   if (status != nullptr)
      fclose(status);
   return kb;
}
} // namespace

class WebApiBodyLimitTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      uint32_t id = 0;
      ASSERT_EQ(CreateNewUser(L"limited", false, &id), static_cast<uint32_t>(RCC_SUCCESS));
      UserDatabaseLock().writeLock();
      FindUserLocked(id)->setPassword("pw-web", true, true);
      UserDatabaseLock().unlock();
      // Takes bodies up to the general limit, as an authenticated route does.
      RouteBuilder("v1/upload").POST([](Context *context) { return (context->getRequestDataSize() > 0) ? 204 : 400; }).auth(false).build();
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Port", static_cast<uint32_t>(0)));
      ASSERT_TRUE(InitRestAPI());
      StartRestAPIServer();
      ASSERT_NE(GetRestAPIPort(), 0);
   }
   static void TearDownTestSuite()
   {
      ShutdownRestAPI();
      ShutdownUsers();
   }
};

TEST_F(WebApiBodyLimitTest, ALoginWithinTheLimitLogsIn)
{
   std::string body = "{\"username\":\"limited\",\"password\":\"pw-web\"}";
   body.insert(1, std::string(WEBAPI_MAX_LOGIN_BODY_SIZE - body.size(), ' '));
   HttpPeer peer;
   ASSERT_TRUE(peer.send(LoginHead("Content-Length: " + std::to_string(body.size()) + "\r\n") + body));
   std::string reply;
   EXPECT_EQ(peer.answer(&reply), 201) << reply;
   EXPECT_NE(reply.find("\"token\""), std::string::npos) << reply;
}

TEST_F(WebApiBodyLimitTest, ABodyOverTheLoginLimitIsRefusedWithoutBeingRead)
{
   struct Case
   {
      const char *name;
      std::string request;
      int status;
   };
   std::string justOver = PaddedLogin(WEBAPI_MAX_LOGIN_BODY_SIZE + 1);
   std::string bomb = Gzipped(PaddedLogin(1 << 20));
   const Case cases[] = {
      // Only the head: the answer may not wait for a body that never comes.
      {"a declared length over the limit", LoginHead("Content-Length: 10485760\r\n"), 413},
      {"a declared length with 100-continue", LoginHead("Content-Length: 10485760\r\nExpect: 100-continue\r\n"), 413},
      {"a declared length past 64 bits", LoginHead("Content-Length: 99999999999999999999999\r\n"), 413},
      {"a body one byte over", LoginHead("Content-Length: " + std::to_string(justOver.size()) + "\r\n") + justOver, 413},
      {"a chunked body one byte over", LoginHead("Transfer-Encoding: chunked\r\n") + Chunk(justOver) + "0\r\n\r\n", 413},
      {"a declared length to a route that wants a token", PostHead("/v1/logout", "Content-Length: 10485760\r\n"), 401},
      {"a compressed body inflating past the limit",
       LoginHead("Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n") + bomb, 400},
   };
   for (const Case &c : cases)
   {
      HttpPeer peer;
      ASSERT_TRUE(peer.send(c.request)) << c.name;
      EXPECT_EQ(peer.answer(), c.status) << c.name;
   }
   EXPECT_EQ(EndlessChunkedLogin(), 413) << "a chunked body that never ends";
}

TEST_F(WebApiBodyLimitTest, BigBodiesLeaveMemoryWhereItWasWhenTheirRequestsEnd)
{
   // More peers than one address may hold at once come in rounds. The
   // server reads a refused body to its end before it closes, which on a
   // busy machine lasts past the peer's own send, so a round's refused peers
   // wait for that close: else the rounds would pile up past the limit.
   constexpr int ROUNDS = 4, PEERS = 16;
   constexpr int CLOSE_WAIT_MS = 60000;
   constexpr size_t BODY_SIZE = 9 << 20;
   const std::string body = PaddedLogin(BODY_SIZE);
   struct Case
   {
      const char *path;
      int status;
   };
   for (const Case &c : {Case{"/v1/login", 413}, Case{"/v1/upload", 204}})
   {
      const std::string head = PostHead(c.path, "Content-Length: " + std::to_string(BODY_SIZE) + "\r\n");
      long before = ResidentKB();
      for (int round = 0; round < ROUNDS; round++)
      {
         std::vector<std::thread> peers;
         std::atomic<int> answered{0};
         for (int i = 0; i < PEERS; i++)
            peers.emplace_back(
               [&]
               {
                  HttpPeer peer;
                  peer.send(head);
                  peer.send(body);
                  if (peer.answer() == c.status)
                     answered++;
                  if (c.status == 413)
                     EXPECT_TRUE(peer.awaitServerClose(CLOSE_WAIT_MS)) << c.path;
               });
         for (std::thread &peer : peers)
            peer.join();
         EXPECT_EQ(answered, PEERS) << c.path << ", round " << round;
      }
      long growth = ResidentKB() - before;
      EXPECT_LT(growth, 64 * 1024) << c.path << ": kB more resident after " << ROUNDS * PEERS << " bodies of 9 MiB";
   }

   std::vector<std::thread> peers;
   long before = ResidentKB();
   for (int i = 0; i < PEERS; i++)
      peers.emplace_back([] { EXPECT_EQ(EndlessChunkedLogin(), 413); });
   for (std::thread &peer : peers)
      peer.join();
   EXPECT_LT(ResidentKB() - before, 64 * 1024) << "kB more resident after endless chunked logins";
}
