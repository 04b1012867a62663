// The discovery records' tests: the source texts that events carry, the
// settings a new record hands to a node that nothing has probed yet, and
// the queued-address key that tells mask lengths and zones apart.
#include <gtest/gtest.h>
#include <ovcore-topology-discovery-records.h>
#include <ovhash.h>

namespace
{
TEST(DiscoveryRecordsTest, SourceTypesHaveTheirEventTexts)
{
   const struct
   {
      DiscoveredAddressSourceType type;
      const wchar_t *text;
   } cases[] = {
      {DA_SRC_ARP_CACHE, L"ARP Cache"},
      {DA_SRC_ROUTING_TABLE, L"Routing Table"},
      {DA_SRC_AGENT_REGISTRATION, L"Agent Registration"},
      {DA_SRC_SNMP_TRAP, L"SNMP Trap"},
      {DA_SRC_SYSLOG, L"Syslog"},
      {DA_SRC_ACTIVE_DISCOVERY, L"Active Discovery"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(c.text, GetDiscoveredAddressSourceTypeAsText(c.type)) << c.type;
   EXPECT_STREQ(L"Unknown", GetDiscoveredAddressSourceTypeAsText(static_cast<DiscoveredAddressSourceType>(6)));
}

TEST(DiscoveryRecordsTest, NewRecordCarriesDefaultPortsAndNoCredentials)
{
   DiscoveredAddress record(InetAddress::parse(L"198.18.0.7"), 3, 42, DA_SRC_SYSLOG);
   EXPECT_EQ(161, record.snmpPort);
   EXPECT_EQ(SNMP_VERSION_DEFAULT, record.snmpVersion);
   EXPECT_EQ(4700, record.agentPort);
   EXPECT_EQ(0, record.sshPort);
   EXPECT_STREQ(L"", record.agentSecret);
   EXPECT_STREQ(L"", record.sshPassword);
   EXPECT_FALSE(record.ignoreFilter);
   EXPECT_EQ(nullptr, record.filterData);
}

TEST(DiscoveryRecordsTest, KeyTellsZonesAndMaskLengthsApart)
{
   InetAddress host = InetAddress::parse(L"198.18.0.7");
   InetAddress sameHostOtherMask = host;
   sameHostOtherMask.setMaskBits(24);
   DiscoveredAddress record(host, 1, 0, DA_SRC_ARP_CACHE);

   HashSet<DiscoveredAddressKey> queued;
   queued.put(DiscoveredAddressKey(record));
   EXPECT_TRUE(queued.contains(DiscoveredAddressKey(1, InetAddress::parse(L"198.18.0.7"))));
   EXPECT_FALSE(queued.contains(DiscoveredAddressKey(2, host))) << "another zone";
   EXPECT_FALSE(queued.contains(DiscoveredAddressKey(1, sameHostOtherMask))) << "another mask length";
   EXPECT_FALSE(queued.contains(DiscoveredAddressKey(1, InetAddress::parse(L"198.18.0.8"))));
}
} // namespace
