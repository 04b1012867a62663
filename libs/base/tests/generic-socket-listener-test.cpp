// The datagram listener on 127.0.0.1 and ::1: datagrams of both families
// reach the hook with their senders, and the loop ends when asked to stop.
#include <gtest/gtest.h>
#include "ipv6-loopback.h"
#include "ovlistener.h"
#include "ovsocket.h"
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The loop thread appends to datagrams while the test thread waits for them, so both go through
// lock. The stop flag is atomic instead, since the loop polls it without taking that lock.
class RecordingListener : public GenericSocketListener
{
 public:
   std::atomic<bool> stop{false};
   std::mutex lock;
   std::condition_variable received;
   std::vector<std::pair<std::string, InetAddress>> datagrams;

   // Port 0 lets the system pick a free port, so a test has to ask getBoundPort() where to send.
   RecordingListener() : GenericSocketListener(0, true, true) { setName(L"Test"); }

   // Asks the kernel for the size in effect rather than the one requested. A failed query leaves
   // 0.
   int receiveBufferSize(size_t index) const
   {
      int size = 0;
      socklen_t length = sizeof(size);
      getsockopt(getSocket(index), SOL_SOCKET, SO_RCVBUF, &size, &length);
      return size;
   }
   using GenericSocketListener::getSocketCount;

   // The predicate is checked before sleeping, so a datagram that arrived earlier is not missed.
   // Returns false if fewer than count have come after 10 seconds.
   bool waitFor(size_t count)
   {
      std::unique_lock<std::mutex> guard(lock);
      return received.wait_for(guard, std::chrono::seconds(10), [&] { return datagrams.size() >= count; });
   }

 protected:
   bool isStopRequested() override { return stop; }
   void onDatagramReady(SOCKET s) override
   {
      char buffer[256];
      SockAddrBuffer sa;
      socklen_t length = sizeof(sa);
      ssize_t bytes = recvfrom(s, buffer, sizeof(buffer), 0, &sa.sa, &length);
      if (bytes <= 0)
         return;
      std::lock_guard<std::mutex> guard(lock);
      // The text is built from the received length, because the sender transmits no terminating
      // null.
      datagrams.emplace_back(std::string(buffer, bytes), InetAddress::createFromSockaddr(&sa.sa));
      received.notify_all();
   }
};

bool SendDatagram(const wchar_t *address, uint16_t port, const char *text)
{
   InetAddress target = InetAddress::parse(address);
   SOCKET s = socket(target.getFamily(), SOCK_DGRAM, 0);
   if (s == INVALID_SOCKET)
      return false;
   SockAddrBuffer sa;
   target.fillSockAddr(&sa, port);
   // The address length has to fit the family, as the buffer has room for either kind of address.
   socklen_t length = (target.getFamily() == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
   bool sent = sendto(s, text, strlen(text), 0, &sa.sa, length) == static_cast<ssize_t>(strlen(text));
   closesocket(s);
   return sent;
}

} // namespace

TEST(GenericSocketListener, DatagramsOfBothFamiliesReachTheHookUntilStopped)
{
   bool ipv6 = IPv6LoopbackAvailable();
   RecordingListener listener;
   listener.setListenAddress(L"");
   ASSERT_TRUE(listener.initialize());
   ASSERT_NE(listener.getBoundPort(), 0);
   // mainLoop() runs until stop is set, so it needs its own thread. The sockets are bound by then,
   // and a datagram sent before the loop gets going waits in the socket's buffer.
   std::thread loop([&listener] { listener.mainLoop(); });

   ASSERT_TRUE(SendDatagram(L"127.0.0.1", listener.getBoundPort(), "four"));
   // Waiting here before the second send fixes the order: datagrams[0] is the IPv4 one and
   // datagrams[1] the IPv6 one. Sent back to back to different sockets, they could be recorded
   // either way round.
   ASSERT_TRUE(listener.waitFor(1));
   if (ipv6)
   {
      ASSERT_TRUE(SendDatagram(L"::1", listener.getBoundPort(), "six"));
      ASSERT_TRUE(listener.waitFor(2));
   }
   listener.stop = true;
   // The thread uses the listener on this stack, so it must have ended before the function
   // returns.
   loop.join();

   std::lock_guard<std::mutex> guard(listener.lock);
   EXPECT_EQ(listener.datagrams[0].first, "four");
   EXPECT_EQ(listener.datagrams[0].second.getFamily(), AF_INET);
   if (ipv6)
   {
      EXPECT_EQ(listener.datagrams[1].first, "six");
      EXPECT_EQ(listener.datagrams[1].second.getFamily(), AF_INET6);
   }
}

TEST(GenericSocketListener, AnAddressThisHostDoesNotHaveFailsToInitialize)
{
   RecordingListener listener;
   // This address belongs to a range reserved for documentation, so no ordinary host has it and
   // binding to it fails.
   listener.setListenAddress(L"192.0.2.1");
   EXPECT_FALSE(listener.initialize());
}

// The system caps what is asked at its own maximum, so the test asks for
// more than its default only.
TEST(GenericSocketListener, EverySocketGetsTheReceiveBufferAskedFor)
{
   RecordingListener plain;
   ASSERT_TRUE(plain.initialize());
   RecordingListener large;
   large.setReceiveBufferSize(4 * 1024 * 1024);
   ASSERT_TRUE(large.initialize());
   // The loop below compares socket i of one listener with socket i of the other, which needs
   // equal counts.
   ASSERT_EQ(large.getSocketCount(), plain.getSocketCount());
   for (size_t i = 0; i < large.getSocketCount(); i++)
      EXPECT_GT(large.receiveBufferSize(i), plain.receiveBufferSize(i)) << "socket " << i;
}
