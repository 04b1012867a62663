// The discovery probe's tests against the test snmpd on 127.0.0.1 (ICMP
// answers there as root): which sources receive the stored communities,
// what the full probe records, and the device data of what answered.
#include "core-db-environment.h"
#include "snmp-peer.h"

#include <gtest/gtest.h>
#include <ovcore-nodes-discovery-probe.h>
#include <ovcore-nodes.h>
#include <ovsrvflags.h>

#include <string>

namespace
{
// The credential and port tables, the server flags and the SNMP defaults outlive a test, so SetUp
// brings them to a known state and TearDown returns the flags, ports and defaults for the tests
// that follow.
class DiscoveryProbeTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(SnmpPeer::get().ready());
      // With the credential tables emptied, the community inserted below is the only one stored,
      // so an SNMP answer can be traced to it.
      ExecuteSQL(L"DELETE FROM snmp_communities");
      ExecuteSQL(L"DELETE FROM usm_credentials");
      ExecuteSQL(L"DELETE FROM address_lists");
      ExecuteSQL(L"DELETE FROM well_known_ports");
      // The test snmpd's port is known only at run time. It is registered as the SNMP port of zone
      // 0 and then loaded, so that the probe tries it.
      ExecuteSQL((L"INSERT INTO well_known_ports (tag,zone,id,port) VALUES ('snmp',0,1," + std::to_wstring(SnmpPeer::get().agentPort()) +
                  L")")
                     .c_str());
      LoadWellKnownPorts();
      ExecuteSQL(L"INSERT INTO snmp_communities (zone,id,community) VALUES (0,1,'public')");
      SnmpSetDefaultTimeout(300);
      SnmpSetDefaultRetryCount(1);
      // The agent and SSH probes have peers of their own; these cases are about SNMP.
      SetServerFlag(AF_DISABLE_AGENT_PROBE);
      SetServerFlag(AF_DISABLE_SSH_PROBE);
   }
   void TearDown() override
   {
      ClearServerFlag(AF_DISABLE_AGENT_PROBE | AF_DISABLE_SSH_PROBE | AF_DISABLE_SNMP_V1_PROBE | AF_DISABLE_SNMP_V2_PROBE |
                      AF_DISABLE_SNMP_V3_PROBE);
      ExecuteSQL(L"DELETE FROM address_lists");
      ExecuteSQL(L"DELETE FROM well_known_ports");
      LoadWellKnownPorts();
      SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
      SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
   }
   static void allowDiscoveryOf(const wchar_t *subnet, int bits)
   {
      ExecuteSQL((L"INSERT INTO address_lists (list_type,addr_type,addr1,addr2,community_id,zone_uin,proxy_id,comments) VALUES (2,0,'" +
                  std::wstring(subnet) + L"','" + std::to_wstring(bits) + L"',0,0,0,'')")
                     .c_str());
   }
};

TEST_F(DiscoveryProbeTest, StoredCommunitiesGoOnlyToTrustedSourcesOrTheFilterRange)
{
   // The trap and syslog sources appear twice, differing only in the filter range, which shows
   // that the range and not the source earns them the communities.
   const struct
   {
      DiscoveredAddressSourceType source;
      bool inFilterRange;
      bool getsSnmp;
   } cases[] = {
      {DA_SRC_ARP_CACHE, false, true},          {DA_SRC_ROUTING_TABLE, false, true}, {DA_SRC_ACTIVE_DISCOVERY, false, true},
      {DA_SRC_SNMP_TRAP, false, false},         {DA_SRC_SYSLOG, false, false},       {DA_SRC_AGENT_REGISTRATION, false, false},
      {DA_SRC_SNMP_TRAP, true, true},           {DA_SRC_SYSLOG, true, true},
   };
   for (const auto &c : cases)
   {
      // A row left by an earlier case would put the next one in range as well, so the list is
      // emptied each time.
      ExecuteSQL(L"DELETE FROM address_lists");
      if (c.inFilterRange)
         allowDiscoveryOf(L"127.0.0.0", 8);
      DiscoveredAddress record(InetAddress::LOOPBACK, 0, 0, c.source);
      SCOPED_TRACE(std::wstring(GetDiscoveredAddressSourceTypeAsText(c.source)) + (c.inFilterRange ? L" in range" : L" outside"));
      // Reachability is expected even where SNMP is not, so a null transport below means that no
      // community was offered and not that the host was down.
      EXPECT_TRUE(HostIsReachable(&record, true)) << "ICMP answers on loopback";
      EXPECT_EQ(c.getsSnmp, record.snmpTransport != nullptr);
   }
}

TEST_F(DiscoveryProbeTest, FullProbeRecordsSnmpAndDeviceDataReadsTheDevice)
{
   DiscoveredAddress record(InetAddress::LOOPBACK, 0, 0, DA_SRC_ARP_CACHE);
   ASSERT_TRUE(HostIsReachable(&record, true));
   ASSERT_NE(nullptr, record.snmpTransport);
   EXPECT_EQ(SnmpPeer::get().agentPort(), record.snmpPort);
   EXPECT_NE(SNMP_VERSION_DEFAULT, record.snmpVersion);
   ASSERT_NE(nullptr, record.snmpSecurity);

   // The device data is read through the transport that HostIsReachable left in the record, so the
   // probe has to come first.
   CollectDiscoveredDeviceData(&record);
   ASSERT_NE(nullptr, record.filterData);
   EXPECT_TRUE(record.filterData->flags & DNF_SNMP);
   // SetUp disabled the agent and SSH probes, so SNMP must be the only one of the three flags set.
   EXPECT_FALSE(record.filterData->flags & (DNF_AGENT | DNF_SSH));
   EXPECT_GT(record.filterData->snmpObjectId.length(), 0u) << "sysObjectID read";
   EXPECT_NE(nullptr, record.filterData->driver);
}

TEST_F(DiscoveryProbeTest, WithEveryOtherProbeOffOnlyIcmpAnswers)
{
   // These flags add to those of SetUp. The ARP cache source would otherwise be offered the stored
   // community, so the missing transport is due to the flags alone.
   SetServerFlag(AF_DISABLE_SNMP_V1_PROBE | AF_DISABLE_SNMP_V2_PROBE | AF_DISABLE_SNMP_V3_PROBE);
   DiscoveredAddress record(InetAddress::LOOPBACK, 0, 0, DA_SRC_ARP_CACHE);
   ASSERT_TRUE(HostIsReachable(&record, true));
   EXPECT_EQ(nullptr, record.snmpTransport);
   // Filter data is made even when only ICMP answered; it then has no flags, no driver and no
   // interface list.
   CollectDiscoveredDeviceData(&record);
   EXPECT_EQ(0u, record.filterData->flags);
   EXPECT_EQ(nullptr, record.filterData->driver);
   EXPECT_EQ(nullptr, record.filterData->ifList);
}
} // namespace
