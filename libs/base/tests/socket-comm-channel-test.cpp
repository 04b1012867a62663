// The socket channel: reads, writes, waits and the end of the stream, background polls, and a
// close that cancels a pending poll and gives its slot back, after which a shutdown no longer
// reaches the descriptor's number.
#include <gtest/gtest.h>
#include "ovcommchannel.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <future>

namespace
{

// Two connected TCP sockets over loopback: one wrapped in a channel, one plain.
class SocketCommChannelTest : public ::testing::Test
{
 protected:
   BackgroundSocketPollerHandle handle;
   std::unique_ptr<SocketCommChannel> channel;
   SOCKET peer = INVALID_SOCKET;
   SOCKET channelSocket = INVALID_SOCKET;

   void SetUp() override
   {
      SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
      SockAddrBuffer sa;
      InetAddress::LOOPBACK.fillSockAddr(&sa, 0);
      socklen_t len = sizeof(sa.sa4);
      ASSERT_EQ(bind(listener, &sa.sa, len), 0);
      ASSERT_EQ(listen(listener, 1), 0);
      ASSERT_EQ(getsockname(listener, &sa.sa, &len), 0);
      channelSocket = ConnectToHost(InetAddress::LOOPBACK, ntohs(sa.sa4.sin_port), 5000);
      peer = accept(listener, nullptr, nullptr);
      closesocket(listener);
      ASSERT_NE(channelSocket, INVALID_SOCKET);
      ASSERT_NE(peer, INVALID_SOCKET);
      handle.usageCount = 1;
      channel = std::make_unique<SocketCommChannel>(channelSocket, &handle, true);
   }

   void TearDown() override
   {
      channel.reset();
      if (peer != INVALID_SOCKET)
         closesocket(peer);
   }
};

void Fulfil(BackgroundSocketPollResult result, AbstractCommChannel *, void *context)
{
   static_cast<std::promise<BackgroundSocketPollResult> *>(context)->set_value(result);
}

BackgroundSocketPollResult Await(std::promise<BackgroundSocketPollResult> &promise)
{
   auto future = promise.get_future();
   if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
      return BackgroundSocketPollResult::SHUTDOWN; // reported as a mismatch by the caller
   return future.get();
}

} // namespace

TEST_F(SocketCommChannelTest, ReadsWritesAndWaits)
{
   char buffer[16];
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), 0), RECV_WOULD_BLOCK);
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), 30), RECV_TIMEOUT);
   EXPECT_EQ(channel->poll(30), 0);
   EXPECT_EQ(channel->poll(1000, true), 1);

   EXPECT_EQ(channel->send("hello", 5), 5);
   EXPECT_EQ(RecvEx(peer, buffer, sizeof(buffer), 0, 5000), 5);
   EXPECT_EQ(memcmp(buffer, "hello", 5), 0);

   ASSERT_EQ(SendEx(peer, "back", 4, 0, nullptr), 4);
   EXPECT_EQ(channel->poll(5000), 1);
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), 0), 4);

   EXPECT_EQ(channel->shutdown(), 0);
   EXPECT_EQ(RecvEx(peer, buffer, sizeof(buffer), 0, 5000), 0) << "the peer sees the end of the stream";
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), 5000), 0);
}

TEST_F(SocketCommChannelTest, BackgroundPollReportsData)
{
   std::promise<BackgroundSocketPollResult> done;
   channel->backgroundPoll(10000, Fulfil, &done);
   ASSERT_EQ(SendEx(peer, "x", 1, 0, nullptr), 1);
   EXPECT_EQ(Await(done), BackgroundSocketPollResult::SUCCESS);
}

TEST_F(SocketCommChannelTest, CloseEndsPendingWaitAndGivesSlotBack)
{
   std::promise<BackgroundSocketPollResult> pending;
   channel->backgroundPoll(INFINITE, Fulfil, &pending);
   channel->close();
   EXPECT_EQ(Await(pending), BackgroundSocketPollResult::CANCELLED);
   EXPECT_EQ(handle.usageCount.load(), 0);
   EXPECT_EQ(fcntl(channelSocket, F_GETFD), -1) << "an owned socket is closed with the channel";

   channel->close(); // a second close changes nothing
   EXPECT_EQ(handle.usageCount.load(), 0);

   std::promise<BackgroundSocketPollResult> late;
   channel->backgroundPoll(1000, Fulfil, &late);
   EXPECT_EQ(Await(late), BackgroundSocketPollResult::CANCELLED);
   char buffer[4];
   EXPECT_EQ(channel->send("x", 1), -1);
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), 0), 0);
   EXPECT_EQ(channel->poll(0), -1);
}

// An owner may shut its channel down after the receiver closed it; by then
// the descriptor's number can belong to a new connection, which must live on.
TEST_F(SocketCommChannelTest, ShutdownAfterCloseLeavesTheNumbersNextSocketAlone)
{
   channel->close();
   int pair[2];
   ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
   // The lowest free number usually comes back at once, to either end; if
   // not, one end is made to take it.
   SOCKET far = (pair[1] == channelSocket) ? pair[0] : pair[1];
   SOCKET reused = (far == pair[0]) ? pair[1] : pair[0];
   if (reused != channelSocket)
   {
      ASSERT_EQ(dup2(reused, channelSocket), channelSocket);
      closesocket(reused);
   }

   EXPECT_EQ(channel->shutdown(), -1);
   char buffer[4];
   EXPECT_EQ(SendEx(channelSocket, "ok", 2, 0, nullptr), 2);
   EXPECT_EQ(RecvEx(far, buffer, sizeof(buffer), 0, 5000), 2) << "the new socket was not shut down";
   closesocket(channelSocket);
   closesocket(far);
}
