// IP addresses: parsing and canonical text, classification, masks and subnets, containment and
// ranges, identity without the mask, socket addresses, name lookups, JSON, lists, the host name.
#include <gtest/gtest.h>
#include <jansson.h>
#include "ovinetaddr.h"
#include <unistd.h>

namespace
{
InetAddress Parse(const wchar_t *text, int maskBits)
{
   InetAddress a = InetAddress::parse(text);
   a.setMaskBits(maskBits);
   return a;
}
} // namespace

// Each text is parsed, printed and parsed again. The first rows are addresses, where upper case
// and long zero runs come back shortened and in lower case; the rest must be refused as a whole,
// including a leading zero, a leading blank and a trailing mask.
TEST(InetAddress, ParseAndTextRoundTrip)
{
   struct Case
   {
      const wchar_t *text;
      int family;
      const wchar_t *canonical; // empty when the text is no address
   } cases[] = {
       {L"10.1.2.3", AF_INET, L"10.1.2.3"},
       {L"0.0.0.0", AF_INET, L"0.0.0.0"},
       {L"255.255.255.255", AF_INET, L"255.255.255.255"},
       {L"::1", AF_INET6, L"::1"},
       {L"2001:DB8:0:0:0:0:0:1", AF_INET6, L"2001:db8::1"},
       {L"fe80::1", AF_INET6, L"fe80::1"},
       {L"::ffff:10.0.0.1", AF_INET6, L"::ffff:10.0.0.1"},
       {L"", AF_UNSPEC, L""},
       {L"1.2.3", AF_UNSPEC, L""},
       {L"1.2.3.4.5", AF_UNSPEC, L""},
       {L"256.1.1.1", AF_UNSPEC, L""},
       {L"01.2.3.4", AF_UNSPEC, L""},
       {L" 1.2.3.4", AF_UNSPEC, L""},
       {L"10.0.0.1/24", AF_UNSPEC, L""},
       {L"2001:db8::1::2", AF_UNSPEC, L""},
       {L"host.example", AF_UNSPEC, L""},
       {L"1.2.3.\x0444", AF_UNSPEC, L""},
   };
   for (const auto &c : cases)
   {
      InetAddress a = InetAddress::parse(c.text);
      EXPECT_EQ(a.getFamily(), c.family) << c.text;
      EXPECT_STREQ(a.toString().cstr(), c.canonical) << c.text;
      // A freshly parsed address has the full mask of its family, 32 or 128 bits, so it stands for
      // a single host until setMaskBits narrows it. A refused text has family AF_UNSPEC and mask
      // 0.
      EXPECT_EQ(a.getMaskBits(), (c.family == AF_INET) ? 32 : ((c.family == AF_INET6) ? 128 : 0)) << c.text;
      if (a.isValid())
      {
         char narrow[MAX_IP_ADDR_TEXT_LEN];
         // The narrow text goes through the char overloads of both printing and parsing, so the
         // two character widths are held to the same result.
         EXPECT_TRUE(InetAddress::parse(a.toStringA(narrow)).equals(a)) << c.text;
      }
   }
   // The cast picks the wide overload, since parse also takes narrow text and a bare nullptr would
   // not choose between them.
   EXPECT_FALSE(InetAddress::parse(static_cast<const wchar_t *>(nullptr)).isValid());
   // The number is in host order with the first octet highest: 192, 168, 1, 1 are C0, A8, 01, 01.
   EXPECT_EQ(InetAddress::parse("192.168.1.1").getAddressV4(), 0xC0A80101u);
}

TEST(InetAddress, Classification)
{
   struct Case
   {
      const wchar_t *text;
      bool loopback, multicast, broadcast, linkLocal, validUnicast, anyLocal, reserved;
   } cases[] = {
       {L"127.0.0.1", true, false, false, false, false, false, false},
       {L"127.255.1.2", true, false, false, false, false, false, false},
       {L"169.254.1.1", false, false, false, true, false, false, false},
       {L"169.255.0.1", false, false, false, false, true, false, false},
       {L"224.0.0.1", false, true, false, false, false, false, false},
       {L"239.1.1.1", false, true, false, false, false, false, false},
       {L"240.0.0.1", false, true, false, false, false, false, true},
       {L"255.255.255.255", false, false, true, false, false, false, true},
       {L"0.0.0.0", false, false, false, false, false, true, true},
       {L"0.1.2.3", false, false, false, false, true, false, true},
       {L"192.168.1.1", false, false, false, false, true, false, false},
       {L"::1", true, false, false, false, false, false, false},
       {L"::", false, false, false, false, false, true, true},
       {L"ff02::1", false, true, false, false, false, false, false},
       {L"fe80::1", false, false, false, true, false, false, false},
       {L"febf::1", false, false, false, true, false, false, false},
       {L"fec0::1", false, false, false, false, true, false, false},
       {L"2001:db8::1", false, false, false, false, true, false, false},
   };
   for (const auto &c : cases)
   {
      InetAddress a = InetAddress::parse(c.text);
      ASSERT_TRUE(a.isValid()) << c.text;
      EXPECT_EQ(a.isLoopback(), c.loopback) << c.text;
      EXPECT_EQ(a.isMulticast(), c.multicast) << c.text;
      EXPECT_EQ(a.isBroadcast(), c.broadcast) << c.text;
      EXPECT_EQ(a.isLinkLocal(), c.linkLocal) << c.text;
      EXPECT_EQ(a.isValidUnicast(), c.validUnicast) << c.text;
      EXPECT_EQ(a.isAnyLocal(), c.anyLocal) << c.text;
      EXPECT_EQ(a.isReserved(), c.reserved) << c.text;
   }

   InetAddress invalid;
   EXPECT_FALSE(invalid.isValid());
   EXPECT_TRUE(invalid.isAnyLocal());
   EXPECT_FALSE(invalid.isValidUnicast());
   EXPECT_FALSE(invalid.isLoopback());
   EXPECT_TRUE(InetAddress::LOOPBACK.isLoopback());
}

TEST(InetAddress, MasksAndSubnets)
{
   struct Case
   {
      const wchar_t *text;
      // Goes to setMaskBits unchecked, so the rows may ask for a negative length or one beyond the
      // family's width: -5 becomes 0, 40 becomes 32 for IPv4 and 200 becomes 128 for IPv6.
      int bits;
      int expectedBits; // after clamping
      const wchar_t *subnet;
      const wchar_t *broadcast; // empty: none
   } cases[] = {
       {L"10.1.2.3", 8, 8, L"10.0.0.0", L"10.255.255.255"},
       {L"10.1.2.3", 0, 0, L"0.0.0.0", L"255.255.255.255"},
       {L"10.1.2.3", 40, 32, L"10.1.2.3", L"10.1.2.3"},
       {L"10.1.2.3", -5, 0, L"0.0.0.0", L"255.255.255.255"},
       {L"192.168.1.77", 27, 27, L"192.168.1.64", L"192.168.1.95"},
       {L"2001:db8:1:2::5", 64, 64, L"2001:db8:1:2::", L""},
       {L"2001:db8:ffff::1", 36, 36, L"2001:db8:f000::", L""},
       {L"::1", 200, 128, L"::1", L""},
   };
   for (const auto &c : cases)
   {
      InetAddress a = Parse(c.text, c.bits);
      EXPECT_EQ(a.getMaskBits(), c.expectedBits) << c.text << "/" << c.bits;
      InetAddress subnet = a.getSubnetAddress();
      EXPECT_STREQ(subnet.toString().cstr(), c.subnet) << c.text << "/" << c.bits;
      // The subnet address keeps the mask it was cut with, so it can be used directly as a
      // network.
      EXPECT_EQ(subnet.getMaskBits(), c.expectedBits);
      // IPv6 has no broadcast, and the result then prints as empty text.
      EXPECT_STREQ(a.getSubnetBroadcast().toString().cstr(), c.broadcast) << c.text << "/" << c.bits;
   }

   // The mask comes from the argument, not from the address, whose own mask is 32 here. With 24
   // bits the host part is 255, all ones; with 16 bits it is 0.255, which is not.
   EXPECT_TRUE(InetAddress::parse(L"10.0.0.255").isSubnetBroadcast(24));
   EXPECT_FALSE(InetAddress::parse(L"10.0.0.255").isSubnetBroadcast(16));
   EXPECT_TRUE(InetAddress::parse(L"10.0.0.3").isSubnetBroadcast(30));
   EXPECT_FALSE(InetAddress::parse(L"10.0.0.1").isSubnetBroadcast(31)); // point-to-point links have no broadcast
   EXPECT_FALSE(InetAddress::parse(L"10.0.0.1").isSubnetBroadcast(32));
   // All 16 host bits are set, yet the answer is no because the family is IPv6.
   EXPECT_FALSE(InetAddress::parse(L"2001:db8::ffff").isSubnetBroadcast(112));
}

TEST(InetAddress, ContainsSameSubnetAndRange)
{
   InetAddress net8 = Parse(L"10.0.0.0", 8);
   InetAddress net16 = Parse(L"10.1.0.0", 16);
   InetAddress host = InetAddress::parse(L"10.1.2.3");

   EXPECT_TRUE(net8.contains(host));
   EXPECT_TRUE(net8.contains(net16));  // a network inside a wider one
   EXPECT_FALSE(net16.contains(net8)); // but not the other way round
   EXPECT_FALSE(net16.contains(InetAddress::parse(L"10.2.0.1")));
   // An IPv4 address written in its IPv6 form belongs to the other family and is not unwrapped for
   // the comparison.
   EXPECT_FALSE(net8.contains(InetAddress::parse(L"::ffff:10.0.0.1")));
   // A mask of zero compares no bits, so every address of the same family is inside.
   EXPECT_TRUE(Parse(L"0.0.0.0", 0).contains(InetAddress::parse(L"8.8.8.8")));
   EXPECT_TRUE(InetAddress::IPV6_LINK_LOCAL.contains(InetAddress::parse(L"fe80::1234")));
   // fec0 and fe80 first differ in the tenth bit, so a comparison of whole bytes would have to get
   // the second byte wrong to accept this.
   EXPECT_FALSE(InetAddress::IPV6_LINK_LOCAL.contains(InetAddress::parse(L"fec0::1")));
   // An invalid address contains nothing, not even another invalid one, although the two are
   // equal.
   EXPECT_FALSE(InetAddress().contains(InetAddress()));

   // sameSubnet reads the other address under this address's mask.
   EXPECT_TRUE(Parse(L"192.168.1.10", 24).sameSubnet(InetAddress::parse(L"192.168.1.200")));
   EXPECT_FALSE(Parse(L"192.168.1.10", 24).sameSubnet(InetAddress::parse(L"192.168.2.1")));
   // The relation is not symmetric: the address on the left was parsed without a mask and so has
   // 32 bits, which leaves its own value as the single match.
   EXPECT_FALSE(InetAddress::parse(L"192.168.1.200").sameSubnet(Parse(L"192.168.1.10", 24)));

   InetAddress from = InetAddress::parse(L"10.0.0.10"), to = InetAddress::parse(L"10.0.0.20");
   // Both ends belong to the range.
   EXPECT_TRUE(InetAddress::parse(L"10.0.0.10").inRange(from, to));
   EXPECT_TRUE(InetAddress::parse(L"10.0.0.20").inRange(from, to));
   EXPECT_FALSE(InetAddress::parse(L"10.0.0.21").inRange(from, to));
   // Bounds given in reverse make an empty range; they are not swapped.
   EXPECT_FALSE(InetAddress::parse(L"10.0.0.15").inRange(to, from));
   // Bounds of another family never match, however wide they are.
   EXPECT_FALSE(InetAddress::parse(L"10.0.0.15").inRange(InetAddress::parse(L"::"), InetAddress::parse(L"ffff::")));
   // The last groups are 7f, 80 and 100. The upper bound has a lower last byte than the address,
   // so the order must be decided from the high bytes down and with bytes read as unsigned.
   EXPECT_TRUE(InetAddress::parse(L"2001:db8::80").inRange(InetAddress::parse(L"2001:db8::7f"), InetAddress::parse(L"2001:db8::100")));
}

TEST(InetAddress, EqualityOrderingAndHashKeys)
{
   InetAddress a = Parse(L"10.0.0.1", 24), b = InetAddress::parse(L"10.0.0.1");
   EXPECT_TRUE(a.equals(b)); // the mask is not part of identity
   // Addresses that compare equal must hash alike, so the mask has to stay out of the hash as
   // well.
   EXPECT_EQ(a.hash(), b.hash());
   EXPECT_FALSE(a.equals(InetAddress::parse(L"::ffff:10.0.0.1")));
   EXPECT_TRUE(InetAddress().equals(InetAddress::INVALID));

   // The order is by value, not by text, where "9" would sort after "10".
   EXPECT_LT(InetAddress::parse(L"9.255.255.255").compareTo(InetAddress::parse(L"10.0.0.0")), 0);
   EXPECT_GT(InetAddress::parse(L"200.0.0.0").compareTo(InetAddress::parse(L"10.0.0.0")), 0); // unsigned order
   EXPECT_LT(InetAddress::parse(L"255.255.255.255").compareTo(InetAddress::parse(L"::")), 0); // IPv4 before IPv6

   // The buffers start out uninitialized and are compared over their full size, so buildHashKey
   // has to set every byte, also those an IPv4 address does not need.
   uint8_t k4[INET_ADDRESS_HASH_KEY_SIZE], k6[INET_ADDRESS_HASH_KEY_SIZE], k4b[INET_ADDRESS_HASH_KEY_SIZE];
   InetAddress::parse(L"0.0.0.1").buildHashKey(k4);
   InetAddress::parse(L"::1").buildHashKey(k6);
   Parse(L"0.0.0.1", 8).buildHashKey(k4b);
   EXPECT_NE(memcmp(k4, k6, sizeof(k4)), 0);
   EXPECT_EQ(memcmp(k4, k4b, sizeof(k4)), 0);
}

TEST(InetAddress, SockaddrRoundTrip)
{
   for (const wchar_t *text : {L"192.0.2.7", L"2001:db8::7"})
   {
      InetAddress a = InetAddress::parse(text);
      SockAddrBuffer sa;
      // Stops the test on failure, because the buffer is read right after and would hold nothing
      // meaningful.
      ASSERT_NE(a.fillSockAddr(&sa, 4700), nullptr);
      // The port is stored in network byte order, and its place in the structure depends on the
      // family.
      EXPECT_EQ(ntohs((a.getFamily() == AF_INET) ? sa.sa4.sin_port : sa.sa6.sin6_port), 4700);
      EXPECT_TRUE(InetAddress::createFromSockaddr(&sa.sa).equals(a)) << text;
   }
   SockAddrBuffer sa;
   // Without a family there is no socket address to build, and the null result is how the caller
   // learns it.
   EXPECT_EQ(InetAddress().fillSockAddr(&sa), nullptr);
}

TEST(InetAddress, Resolve)
{
   EXPECT_TRUE(InetAddress::resolveHostName(L"localhost", AF_INET).equals(InetAddress::LOOPBACK));
   EXPECT_TRUE(InetAddress::resolveHostName(L"10.2.3.4").equals(InetAddress::parse(L"10.2.3.4")));
   // An address literal is held to the family asked for, not converted to it.
   EXPECT_FALSE(InetAddress::resolveHostName(L"10.2.3.4", AF_INET6).isValid());
   EXPECT_FALSE(InetAddress::resolveHostName(L"").isValid());
   // The .invalid domain is reserved and never exists, so the lookup fails with or without a
   // network.
   EXPECT_FALSE(InetAddress::resolveHostName(L"no-such-host.invalid").isValid());
   // Far longer than a DNS name may be; the call has to answer with an invalid address for it as
   // for other unknown names.
   std::wstring huge(2000, L'a');
   EXPECT_FALSE(InetAddress::resolveHostName(huge.c_str()).isValid());

   wchar_t name[256];
   // The name itself differs between hosts, so just its presence is checked.
   EXPECT_NE(InetAddress::LOOPBACK.getHostByAddr(name, 256), nullptr);
   EXPECT_EQ(InetAddress().getHostByAddr(name, 256), nullptr);
}

TEST(InetAddress, Json)
{
   json_t *json = Parse(L"10.1.2.3", 24).toJson();
   // Sorted keys and compact form make the text independent of the order in which the members were
   // added.
   char *text = json_dumps(json, JSON_SORT_KEYS | JSON_COMPACT);
   EXPECT_STREQ(text, R"({"address":"10.1.2.3","family":"inet","prefixLength":24})");
   // The dump and the document are released separately: the text is plain allocated memory, the
   // document is counted by reference.
   free(text);
   json_decref(json);
}

TEST(InetAddressList, AddFindReplace)
{
   InetAddressList list;
   // An empty list is not a loopback-only list.
   EXPECT_FALSE(list.isLoopbackOnly());
   list.add(Parse(L"127.0.0.1", 8));
   list.add(InetAddress::parse(L"::1"));
   EXPECT_TRUE(list.isLoopbackOnly());
   EXPECT_FALSE(list.getFirstUnicastAddress().isValid());

   list.add(Parse(L"192.168.1.10", 24));
   list.add(Parse(L"192.168.1.10", 16)); // already there: ignored
   list.add(Parse(L"fe80::1", 64));
   list.add(Parse(L"2001:db8::1", 64));
   // Six more or less distinct adds leave five entries, because the repeated address was dropped
   // despite its other mask.
   ASSERT_EQ(list.size(), 5);
   EXPECT_FALSE(list.isLoopbackOnly());
   // The first mask stays; changing it takes replace().
   EXPECT_EQ(list.get(2).getMaskBits(), 24);
   // A position outside the list yields an invalid address, on either side.
   EXPECT_FALSE(list.get(5).isValid());
   EXPECT_FALSE(list.get(-1).isValid());
   EXPECT_STREQ(list.getFirstUnicastAddress().toString().cstr(), L"192.168.1.10");

   EXPECT_EQ(list.indexOf(InetAddress::parse(L"192.168.1.10")), 2);
   // The stored entry's mask decides, 24 bits here, not the mask of the address looked for.
   EXPECT_STREQ(list.findSameSubnetAddress(InetAddress::parse(L"192.168.1.99")).toString().cstr(), L"192.168.1.10");
   EXPECT_STREQ(list.findSameSubnetAddress(InetAddress::parse(L"2001:db8::77")).toString().cstr(), L"2001:db8::1");
   EXPECT_FALSE(list.findSameSubnetAddress(InetAddress::parse(L"192.168.2.1")).isValid());

   list.replace(Parse(L"192.168.1.10", 16));
   EXPECT_EQ(list.get(2).getMaskBits(), 16);
   EXPECT_TRUE(list.findSameSubnetAddress(InetAddress::parse(L"192.168.2.1")).isValid());
   list.replace(Parse(L"10.9.9.9", 8)); // not in the list: nothing happens
   EXPECT_EQ(list.size(), 5);

   // Matches by address alone: the entry was added with 8 mask bits and is removed by an address
   // with 32.
   list.remove(InetAddress::parse(L"127.0.0.1"));
   EXPECT_EQ(list.indexOf(InetAddress::parse(L"127.0.0.1")), -1);
   EXPECT_EQ(list.size(), 4);

   json_t *json = list.toJson();
   EXPECT_EQ(json_array_size(json), 4u);
   json_decref(json);
}

TEST(InetAddress, LocalHostName)
{
   char expected[1024];
   ASSERT_EQ(gethostname(expected, sizeof(expected)), 0);
   wchar_t name[1024];
   ASSERT_NE(GetLocalHostName(name, 1024, false), nullptr);
   EXPECT_EQ(String(name), String(expected));
   ASSERT_NE(GetLocalHostName(name, 1024, true), nullptr);
   EXPECT_NE(name[0], 0);
   // Room for three characters and the terminator. A host name that is longer must be cut and
   // still terminated, or the length check below would run past the array.
   wchar_t small[4];
   ASSERT_NE(GetLocalHostName(small, 4, false), nullptr);
   EXPECT_LE(wcslen(small), 3u);
}
