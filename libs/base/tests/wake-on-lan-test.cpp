// The magic packet as a receiver of the test's own gets it through the
// redirection, and an address it cannot send to.
#include "magic-packet-receiver.h"

#include <gtest/gtest.h>

#include <vector>

TEST(WakeOnLan, SendsTheMagicPacketCountTimes)
{
   MagicPacketReceiver receiver;
   ASSERT_TRUE(receiver.ready());
   MacAddress mac = MacAddress::parse(L"02:00:5E:10:20:30");
   ASSERT_TRUE(SendMagicPacket(InetAddress::LOOPBACK, mac, 3));

   std::vector<uint8_t> expected(6, 0xFF);
   for (int i = 0; i < 16; i++)
      expected.insert(expected.end(), mac.value(), mac.value() + mac.length());
   for (int i = 0; i < 3; i++)
      EXPECT_EQ(receiver.next(), expected) << "packet " << i;
   EXPECT_TRUE(receiver.next(100).empty()) << "three, no more";
}

TEST(WakeOnLan, AnInvalidAddressFails)
{
   EXPECT_FALSE(SendMagicPacket(InetAddress(), MacAddress::parse(L"02:00:5E:10:20:30"), 1));
}
