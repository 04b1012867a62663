// The ARP cache: lookups that ignore the prefix length, a later entry for an address winning the
// lookup while both stay, and the dump to the log at debug level 7 only.
#include <ovsrv-arp-cache.h>

#include <gtest/gtest.h>

#include "debug-capture.h"

#include <string>
#include <vector>

static MacAddress Mac(uint8_t last)
{
   const uint8_t bytes[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, last};
   return MacAddress(bytes, 6);
}

TEST(ArpCache, FindsAnAddressWhateverItsPrefixLength)
{
   struct PrefixCase
   {
      const char *stored;
      int storedBits;
      const char *looked;
      int lookedBits;
      bool found;
   };
   const PrefixCase cases[] = {
      {"10.0.0.5", 24, "10.0.0.5", 32, true},
      {"10.0.0.5", 32, "10.0.0.5", 24, true},
      {"10.0.0.5", 24, "10.0.0.6", 24, false},
      {"fe80::1", 64, "fe80::1", 128, true},
      {"10.0.0.5", 32, "::ffff:10.0.0.5", 128, false},
   };
   for (const PrefixCase &c : cases)
   {
      ArpCache cache;
      InetAddress stored = InetAddress::parse(c.stored);
      stored.setMaskBits(c.storedBits);
      cache.addEntry(new ArpEntry(3, stored, Mac(1)));
      InetAddress looked = InetAddress::parse(c.looked);
      looked.setMaskBits(c.lookedBits);

      ArpEntry *entry = cache.findByIP(looked);
      EXPECT_EQ(c.found, entry != nullptr) << c.stored << " / " << c.looked;
      if (entry != nullptr)
      {
         EXPECT_EQ(cache.get(0), entry);
      }
   }
}

TEST(ArpCache, LaterEntryForAnAddressWinsTheLookupAndBothStay)
{
   ArpCache cache;
   EXPECT_EQ(nullptr, cache.findByIP(InetAddress::parse("192.168.1.1")));

   cache.addEntry(new ArpEntry(1, InetAddress::parse("192.168.1.1"), Mac(1)));
   cache.addEntry(new ArpEntry(2, InetAddress::parse("192.168.1.2"), Mac(2)));
   cache.addEntry(new ArpEntry(0, InetAddress::parse("192.168.1.1"), Mac(3)));

   ASSERT_EQ(3, cache.size());
   EXPECT_EQ(Mac(1), cache.get(0)->macAddr);
   EXPECT_EQ(Mac(2), cache.get(1)->macAddr);
   EXPECT_EQ(Mac(3), cache.get(2)->macAddr);
   EXPECT_EQ(cache.get(2), cache.findByIP(InetAddress::parse("192.168.1.1")));
   EXPECT_EQ(cache.get(1), cache.findByIP(InetAddress::parse("192.168.1.2")));
   EXPECT_EQ(0, cache.get(0)->ipAddr.getMaskBits());
   EXPECT_NE(0, cache.getTimestamp());
}

class ArpCacheLog : public DebugLineCapture
{
 protected:
   ArpCacheLog() : DebugLineCapture(L"topology.arp") {}
};

TEST_F(ArpCacheLog, DumpWritesOneLinePerEntryFromLevelSevenOnly)
{
   ArpCache cache;
   cache.addEntry(new ArpEntry(1, InetAddress::parse("10.1.2.3"), Mac(0xAB)));
   cache.addEntry(new ArpEntry(1, InetAddress::parse("fe80::2"), Mac(0x02)));

   ovlog_set_debug_level_tag(L"topology.arp", 6);
   cache.dumpToLog();
   EXPECT_TRUE(lines.empty());

   ovlog_set_debug_level_tag(L"topology.arp", 7);
   cache.dumpToLog();
   EXPECT_EQ(lines, (std::vector<std::wstring>{L"   10.1.2.3                 = 00:1A:2B:3C:4D:AB",
                                               L"   fe80::2                  = 00:1A:2B:3C:4D:02"}));
}
