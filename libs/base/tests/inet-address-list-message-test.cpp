// Address lists in messages: each address with its mask in fields from the base id, the count
// in its own field, and an empty list as a count of zero.
#include <gtest/gtest.h>
#include "ovcp.h"
#include "ovinetaddr.h"

TEST(InetAddressListMessage, AddressesWithMasksFromTheBase)
{
   InetAddressList list;
   InetAddress v4 = InetAddress::parse(L"10.1.2.3");
   v4.setMaskBits(8);
   list.add(v4);
   list.add(InetAddress::parse(L"fe80::1"));
   OVCPMessage msg(1, 1);
   list.fillMessage(&msg, 0x7F000000, 150);

   EXPECT_EQ(msg.getFieldAsUInt32(150), 2u);
   EXPECT_EQ(msg.getFieldType(0x7F000000), OVCP_DT_INETADDR);
   InetAddress first = msg.getFieldAsInetAddress(0x7F000000);
   EXPECT_EQ(first, v4);
   EXPECT_EQ(first.getMaskBits(), 8);
   EXPECT_EQ(msg.getFieldAsInetAddress(0x7F000001), InetAddress::parse(L"fe80::1"));

   OVCPMessage empty(1, 1);
   InetAddressList().fillMessage(&empty, 0x7F000000, 150);
   EXPECT_TRUE(empty.isFieldExist(150));
   EXPECT_EQ(empty.getFieldCount(), 1u);
}
