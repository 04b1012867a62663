#include <gtest/gtest.h>
#include "ipv6-loopback.h"
#include "ovlistener.h"
#include "ovsocket.h"
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace
{

// Reads each datagram and keeps the index of the socket it came on.
class RecordingDatagramListener : public GenericSocketListener
{
 public:
   std::atomic<bool> stop{false};
   std::mutex lock;
   std::vector<size_t> socketIndexes;
   std::vector<std::string> payloads;

   RecordingDatagramListener() : GenericSocketListener(0, true, true) { setName(L"Test"); }

 protected:
   bool isStopRequested() override { return stop; }
   void onDatagramReady(SOCKET s) override
   {
      char buffer[64];
      ssize_t length = recv(s, buffer, sizeof(buffer), 0);
      std::lock_guard<std::mutex> guard(lock);
      for (size_t i = 0; i < getSocketCount(); i++)
         if (getSocket(i) == s)
            socketIndexes.push_back(i);
      payloads.emplace_back(buffer, (length > 0) ? static_cast<size_t>(length) : 0);
   }
};

void SendDatagram(const wchar_t *address, uint16_t port, const char *payload)
{
   InetAddress target = InetAddress::parse(address);
   SOCKET s = socket(target.getFamily(), SOCK_DGRAM, 0);
   ASSERT_NE(s, INVALID_SOCKET);
   SockAddrBuffer sa;
   target.fillSockAddr(&sa, port);
   sendto(s, payload, strlen(payload), 0, &sa.sa, (target.getFamily() == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6));
   closesocket(s);
}

// Waits (bounded) until the listener has seen the number of datagrams.
bool AwaitDatagrams(RecordingDatagramListener &listener, size_t count)
{
   for (int i = 0; i < 500; i++)
   {
      {
         std::lock_guard<std::mutex> guard(listener.lock);
         if (listener.payloads.size() >= count)
            return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return false;
}

} // namespace

TEST(GenericSocketListener, ReadsDatagramsOfBothFamiliesOnOnePortAndTellsTheSocketIndex)
{
   if (!IPv6LoopbackAvailable())
      GTEST_SKIP() << "no IPv6 loopback";
   RecordingDatagramListener listener;
   ASSERT_TRUE(listener.initialize());
   ASSERT_EQ(listener.getSocketCount(), 2u);
   std::thread loop([&] { listener.mainLoop(); });
   SendDatagram(L"127.0.0.1", listener.getBoundPort(), "four");
   ASSERT_TRUE(AwaitDatagrams(listener, 1));
   SendDatagram(L"::1", listener.getBoundPort(), "six");
   EXPECT_TRUE(AwaitDatagrams(listener, 2));
   listener.stop = true;
   loop.join();
   EXPECT_EQ(listener.socketIndexes, (std::vector<size_t>{0, 1}));
   EXPECT_EQ(listener.payloads, (std::vector<std::string>{"four", "six"}));
}

TEST(GenericSocketListener, AnAddressListensOnItsFamilyAndAnAbsentOneFails)
{
   RecordingDatagramListener own;
   own.setListenAddress(L"127.0.0.1");
   ASSERT_TRUE(own.initialize());
   EXPECT_EQ(own.getSocketCount(), 1u);
   RecordingDatagramListener absent;
   absent.setListenAddress(L"192.0.2.1");
   EXPECT_FALSE(absent.initialize());
   EXPECT_EQ(absent.getSocket(0), INVALID_SOCKET);
}

TEST(GenericSocketListener, TheLoopEndsOnceTheStopTestIsTrueAndShutdownClosesTheSockets)
{
   RecordingDatagramListener listener;
   listener.setListenAddress(L"127.0.0.1");
   ASSERT_TRUE(listener.initialize());
   std::thread loop([&] { listener.mainLoop(); });
   listener.stop = true;
   loop.join();
   listener.shutdown();
   EXPECT_EQ(listener.getSocketCount(), 0u);
}
