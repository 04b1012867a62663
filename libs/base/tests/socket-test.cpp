// Socket helpers: whole sends, messages kept whole under the send lock, send time-outs and closed
// peers, receives, connect outcomes, non-blocking mode, and TCP pings.
#include <gtest/gtest.h>
#include "ovping.h"
#include "ovsocket.h"
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <vector>

namespace
{

// A TCP listener on a loopback address with an ephemeral port.
class Listener
{
 public:
   SOCKET fd = INVALID_SOCKET;
   uint16_t port = 0;
   InetAddress address;

   explicit Listener(const wchar_t *loopback = L"127.0.0.1", int backlog = 16) : address(InetAddress::parse(loopback))
   {
      fd = socket(address.getFamily(), SOCK_STREAM, 0);
      SockAddrBuffer sa;
      address.fillSockAddr(&sa, 0);
      socklen_t len = (address.getFamily() == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
      if ((bind(fd, &sa.sa, len) != 0) || (listen(fd, backlog) != 0) || (getsockname(fd, &sa.sa, &len) != 0))
         ADD_FAILURE() << "cannot listen on " << loopback << ": " << strerror(errno);
      port = ntohs((address.getFamily() == AF_INET) ? sa.sa4.sin_port : sa.sa6.sin6_port);
   }
   ~Listener() { closesocket(fd); }

   SOCKET acceptOne() const { return accept(fd, nullptr, nullptr); }
};

// A loopback port with nobody listening: bound once, then released.
uint16_t RefusedPort()
{
   Listener l;
   return l.port;
}

struct ConnectedPair
{
   Listener listener;
   SOCKET client = INVALID_SOCKET;
   SOCKET server = INVALID_SOCKET;

   ConnectedPair()
   {
      client = ConnectToHost(listener.address, listener.port, 5000);
      server = listener.acceptOne();
   }
   ~ConnectedPair()
   {
      if (client != INVALID_SOCKET)
         closesocket(client);
      if (server != INVALID_SOCKET)
         closesocket(server);
   }
};

std::vector<uint8_t> ReadExactly(SOCKET s, size_t size)
{
   std::vector<uint8_t> data(size);
   size_t got = 0;
   while (got < size)
   {
      ssize_t n = RecvEx(s, data.data() + got, size - got, 0, 10000);
      if (n <= 0)
         break;
      got += static_cast<size_t>(n);
   }
   data.resize(got);
   return data;
}

} // namespace

TEST(Socket, SendExDeliversEveryByte)
{
   ConnectedPair p;
   ASSERT_NE(p.client, INVALID_SOCKET);
   ASSERT_NE(p.server, INVALID_SOCKET);

   std::vector<uint8_t> data(8 * 1024 * 1024);
   for (size_t i = 0; i < data.size(); i++)
      data[i] = static_cast<uint8_t>(i * 7 + i / 251);
   std::vector<uint8_t> received;
   std::thread reader([&] { received = ReadExactly(p.server, data.size()); });
   EXPECT_EQ(SendEx(p.client, data.data(), data.size(), 0, nullptr, 10000), static_cast<ssize_t>(data.size()));
   reader.join();
   EXPECT_TRUE(received == data);
}

TEST(Socket, SendExMutexKeepsMessagesWhole)
{
   ConnectedPair p;
   ASSERT_NE(p.server, INVALID_SOCKET);
   const size_t messageSize = 256 * 1024;
   const int messagesPerWriter = 8;
   Mutex mutex;
   auto writer = [&](uint8_t fill)
   {
      std::vector<uint8_t> message(messageSize, fill);
      for (int i = 0; i < messagesPerWriter; i++)
         EXPECT_EQ(SendEx(p.client, message.data(), message.size(), 0, &mutex, 10000), static_cast<ssize_t>(messageSize));
   };
   std::vector<uint8_t> received;
   std::thread reader([&] { received = ReadExactly(p.server, messageSize * messagesPerWriter * 2); });
   std::thread a(writer, 'a'), b(writer, 'b');
   a.join();
   b.join();
   reader.join();

   ASSERT_EQ(received.size(), messageSize * messagesPerWriter * 2);
   for (size_t offset = 0; offset < received.size(); offset += messageSize)
   {
      bool uniform =
          std::all_of(received.begin() + offset, received.begin() + offset + messageSize, [&](uint8_t b) { return b == received[offset]; });
      ASSERT_TRUE(uniform) << "messages interleaved in block at " << offset;
   }
}

TEST(Socket, SendExTimesOutWhenPeerDoesNotRead)
{
   ConnectedPair p;
   ASSERT_NE(p.server, INVALID_SOCKET);
   int small = 4096;
   setsockopt(p.client, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
   setsockopt(p.server, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
   std::vector<uint8_t> data(16 * 1024 * 1024);
   EXPECT_EQ(SendEx(p.client, data.data(), data.size(), 0, nullptr, 200), -1);
}

TEST(Socket, SendExToClosedPeerFailsWithoutSignal)
{
   ConnectedPair p;
   ASSERT_NE(p.server, INVALID_SOCKET);
   closesocket(p.server);
   p.server = INVALID_SOCKET;
   std::vector<uint8_t> data(64 * 1024);
   ssize_t rc = 0;
   for (int i = 0; (i < 100) && (rc != -1); i++) // the first sends may still be buffered
      rc = SendEx(p.client, data.data(), data.size(), 0, nullptr, 5000);
   EXPECT_EQ(rc, -1);
}

TEST(Socket, RecvExDataCloseAndTimeout)
{
   ConnectedPair p;
   ASSERT_NE(p.server, INVALID_SOCKET);
   char buffer[16];
   EXPECT_EQ(RecvEx(p.server, buffer, sizeof(buffer), 0, 50), RECV_TIMEOUT);
   EXPECT_FALSE(SocketCanRead(p.server, 0));
   EXPECT_TRUE(SocketCanWrite(p.client, 1000));

   ASSERT_EQ(SendEx(p.client, "ping", 4, 0, nullptr), 4);
   EXPECT_TRUE(SocketCanRead(p.server, 5000));
   EXPECT_EQ(RecvEx(p.server, buffer, sizeof(buffer), 0, 5000), 4);
   EXPECT_EQ(memcmp(buffer, "ping", 4), 0);

   closesocket(p.client);
   p.client = INVALID_SOCKET;
   EXPECT_EQ(RecvEx(p.server, buffer, sizeof(buffer), 0, 5000), 0);
}

TEST(Socket, ConnectOutcomes)
{
   Listener v6(L"::1");
   SOCKET s = ConnectToHost(v6.address, v6.port, 5000);
   EXPECT_NE(s, INVALID_SOCKET);
   if (s != INVALID_SOCKET)
   {
      EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0) << "connected sockets are handed back blocking";
      closesocket(s);
   }

   errno = 0;
   EXPECT_EQ(ConnectToHost(InetAddress::LOOPBACK, RefusedPort(), 5000), INVALID_SOCKET);
   EXPECT_EQ(errno, ECONNREFUSED);
   wchar_t text[256];
   EXPECT_NE(wcsstr(GetLastSocketErrorText(text, 256), L"refused"), nullptr) << text;

   EXPECT_EQ(ConnectToHost(InetAddress(), 80, 1000), INVALID_SOCKET);

   SOCKET udp = ConnectToHostUDP(InetAddress::LOOPBACK, RefusedPort());
   EXPECT_NE(udp, INVALID_SOCKET);
   if (udp != INVALID_SOCKET)
      closesocket(udp);
}

TEST(Socket, NonBlockingMode)
{
   SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
   ASSERT_TRUE(SetSocketNonBlocking(s));
   EXPECT_NE(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
   ASSERT_TRUE(SetSocketBlocking(s));
   EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
   closesocket(s);
   EXPECT_FALSE(SetSocketNonBlocking(s));
}

TEST(TcpPing, Outcomes)
{
   Listener listener;
   EXPECT_EQ(TcpPing(listener.address, listener.port, 5000), static_cast<uint32_t>(TCP_PING_SUCCESS));
   EXPECT_EQ(TcpPing(InetAddress::LOOPBACK, RefusedPort(), 5000), static_cast<uint32_t>(TCP_PING_REJECT));
   EXPECT_EQ(TcpPing(InetAddress(), 80, 1000), static_cast<uint32_t>(TCP_PING_SOCKET_ERROR));

   Listener v6(L"::1");
   EXPECT_EQ(TcpPing(v6.address, v6.port, 5000), static_cast<uint32_t>(TCP_PING_SUCCESS));
}

// A listener whose accept queue is full drops new connection requests
// unanswered, which is what an unreachable port looks like to the caller.
TEST(TcpPing, TimeoutOnSilentPort)
{
   Listener full(L"127.0.0.1", 0);
   std::vector<SOCKET> queued;
   uint32_t rc = TCP_PING_SUCCESS;
   for (int i = 0; (i < 8) && (rc == TCP_PING_SUCCESS); i++)
   {
      SOCKET s = ConnectToHost(full.address, full.port, 300);
      if (s != INVALID_SOCKET)
      {
         queued.push_back(s);
         continue;
      }
      EXPECT_EQ(errno, ETIMEDOUT);
      rc = TcpPing(full.address, full.port, 300);
   }
   EXPECT_EQ(rc, static_cast<uint32_t>(TCP_PING_TIMEOUT));
   for (SOCKET s : queued)
      closesocket(s);
}
