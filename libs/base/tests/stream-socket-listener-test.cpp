// The stream listener: both families on the any address, one family for an address, a foreign
// address, refused peers closed before the hook, and the stop test and shutdown.
#include <gtest/gtest.h>
#include "ipv6-loopback.h"
#include "ovlistener.h"
#include "ovsocket.h"
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// Keeps the peers it accepted and echoes one byte so the client can tell
// that its connection reached the hook.
class RecordingListener : public StreamSocketListener
{
 public:
   // Set by the test's thread and read by the loop thread through isStopRequested(), so it has to
   // be atomic.
   std::atomic<bool> stop{false};
   bool refuseAll = false;
   // Guards peers and descriptorFlags, which the hook fills on the loop thread while a test may
   // read them from its own.
   std::mutex lock;
   std::vector<InetAddress> peers;
   std::vector<int> descriptorFlags;

   RecordingListener() : StreamSocketListener(0, true, true) { setName(L"Test"); }

 protected:
   bool isStopRequested() override { return stop; }
   // With refuseAll set the base check is not asked at all; otherwise the base class decides as
   // usual.
   bool isConnectionAllowed(const InetAddress &peer) override { return !refuseAll && StreamSocketListener::isConnectionAllowed(peer); }
   ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) override
   {
      {
         // The peer is recorded before the byte is sent, so a client that has read the byte can
         // count on finding its entry. The inner block releases the lock first, so a slow send of
         // up to a second does not hold it.
         std::lock_guard<std::mutex> guard(lock);
         peers.push_back(peer);
         descriptorFlags.push_back(fcntl(s, F_GETFD));
      }
      char byte = 'k';
      SendEx(s, &byte, 1, 0, nullptr, 1000);
      // The hook closes the accepted socket itself; KeepListening tells the loop to go on with the
      // next peer.
      closesocket(s);
      return ConnectionHookResult::KeepListening;
   }
};

struct RunningListener
{
   // Declared before the thread that uses it, so it is destroyed after that thread object.
   RecordingListener listener;
   std::thread loop;

   bool start(const wchar_t *address, bool refuseAll = false)
   {
      listener.setListenAddress(address);
      listener.refuseAll = refuseAll;
      // On failure no thread is started, which is why the destructor asks joinable() before it
      // joins.
      if (!listener.initialize())
         return false;
      loop = std::thread([this] { listener.mainLoop(); });
      return true;
   }
   ~RunningListener()
   {
      // The flag must be set before join(), or the join would wait for a loop that has no reason
      // to end.
      listener.stop = true;
      if (loop.joinable())
         loop.join();
   }

   // The byte the hook sent, 0 when the connection was closed without it.
   char connectAndRead(const wchar_t *address)
   {
      // A failed connect also gives 0, so callers cannot tell it from a connection closed without
      // the byte.
      SOCKET s = ConnectToHost(InetAddress::parse(address), listener.getBoundPort(), 5000);
      if (s == INVALID_SOCKET)
         return 0;
      char byte = 0;
      if (RecvEx(s, &byte, 1, 0, 5000) != 1)
         byte = 0;
      closesocket(s);
      return byte;
   }
};

} // namespace

TEST(StreamSocketListener, AcceptsOnBothFamiliesOfTheAnyAddressWithCloseOnExecSockets)
{
   if (!IPv6LoopbackAvailable())
      GTEST_SKIP() << "no IPv6 loopback";
   RunningListener running;
   ASSERT_TRUE(running.start(L""));
   EXPECT_EQ('k', running.connectAndRead(L"127.0.0.1"));
   EXPECT_EQ('k', running.connectAndRead(L"::1"));

   // The guard is declared after running and so is released first; the listener's destructor then
   // joins without this thread holding the lock.
   std::lock_guard<std::mutex> guard(running.listener.lock);
   ASSERT_EQ(2u, running.listener.peers.size());
   // Each client waits for its byte before the next one connects, so the order of peers is fixed:
   // IPv4 first, then IPv6.
   EXPECT_EQ(AF_INET, running.listener.peers[0].getFamily());
   EXPECT_EQ(AF_INET6, running.listener.peers[1].getFamily());
   for (int flags : running.listener.descriptorFlags)
      EXPECT_TRUE(flags & FD_CLOEXEC);
}

TEST(StreamSocketListener, AnAddressListensOnItsOwnFamilyOnly)
{
   struct Case
   {
      const wchar_t *listenAddress;
      const wchar_t *otherFamily;
      bool needsIPv6;
   };
   // Only the second case needs IPv6. In the first, the IPv6 connect is expected to fail, and a
   // host without IPv6 gives the same 0.
   for (const Case &c : {Case{L"127.0.0.1", L"::1", false}, Case{L"::1", L"127.0.0.1", true}})
   {
      if (c.needsIPv6 && !IPv6LoopbackAvailable())
         continue;
      SCOPED_TRACE(testing::Message() << c.listenAddress);
      RunningListener running;
      ASSERT_TRUE(running.start(c.listenAddress));
      EXPECT_EQ('k', running.connectAndRead(c.listenAddress));
      EXPECT_EQ(0, running.connectAndRead(c.otherFamily));
   }
}

TEST(StreamSocketListener, AnAddressThisHostDoesNotHaveFailsToInitialize)
{
   RecordingListener listener;
   // The address comes from a block reserved for documentation, so an ordinary host has no
   // interface with it.
   listener.setListenAddress(L"192.0.2.1");
   EXPECT_FALSE(listener.initialize());
}

TEST(StreamSocketListener, ARefusedPeerIsClosedWithoutReachingTheHook)
{
   RunningListener running;
   ASSERT_TRUE(running.start(L"127.0.0.1", true));
   EXPECT_EQ(0, running.connectAndRead(L"127.0.0.1"));
   std::lock_guard<std::mutex> guard(running.listener.lock);
   EXPECT_TRUE(running.listener.peers.empty());
}

TEST(StreamSocketListener, TheLoopEndsOnceTheStopTestIsTrueAndShutdownClosesThePort)
{
   RecordingListener listener;
   listener.setListenAddress(L"127.0.0.1");
   ASSERT_TRUE(listener.initialize());
   std::thread loop([&] { listener.mainLoop(); });
   // No client connects in this test, so the loop has to notice the flag without a connection to
   // wake it.
   listener.stop = true;
   loop.join();

   // The port is read while the listener is still bound, since the connect after shutdown() needs
   // the number.
   uint16_t port = listener.getBoundPort();
   listener.shutdown();
   EXPECT_EQ(INVALID_SOCKET, ConnectToHost(InetAddress::LOOPBACK, port, 2000));
}
