// The magic packet as a receiver on 127.0.0.1 port 53 gets it.
#include <ovsocket.h>
#include <ovwakeonlan.h>

#include <gtest/gtest.h>

#include <vector>

TEST(WakeOnLan, SendsTheMagicPacketCountTimes)
{
   SOCKET receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
   ASSERT_NE(receiver, INVALID_SOCKET);
   SockAddrBuffer sa;
   InetAddress::LOOPBACK.fillSockAddr(&sa, 53);
   if (bind(receiver, &sa.sa, sizeof(sa.sa4)) != 0)
   {
      closesocket(receiver);
      GTEST_SKIP() << "cannot listen on 127.0.0.1 port 53";
   }
   timeval timeout = {2, 0};
   setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

   MacAddress mac = MacAddress::parse(L"02:00:5E:10:20:30");
   ASSERT_TRUE(SendMagicPacket(InetAddress::LOOPBACK, mac, 3));

   std::vector<uint8_t> expected(6, 0xFF);
   for (int i = 0; i < 16; i++)
      expected.insert(expected.end(), mac.value(), mac.value() + mac.length());
   for (int i = 0; i < 3; i++)
   {
      uint8_t buffer[256];
      ssize_t received = recv(receiver, buffer, sizeof(buffer), 0);
      ASSERT_EQ(received, static_cast<ssize_t>(expected.size())) << "packet " << i;
      EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), expected);
   }
   uint8_t extra[256];
   timeval brief = {0, 100000};
   setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof(brief));
   EXPECT_LT(recv(receiver, extra, sizeof(extra), 0), 0);
   closesocket(receiver);
}

TEST(WakeOnLan, AnInvalidAddressFails)
{
   EXPECT_FALSE(SendMagicPacket(InetAddress(), MacAddress::parse(L"02:00:5E:10:20:30"), 1));
}
