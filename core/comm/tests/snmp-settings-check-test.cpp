// The SNMP settings check's tests: the order in which versions, ports, communities and zone
// users are tried, the minimum version, the discovery probe switches, an unknown proxy node.
#include "core-db-environment.h"
#include "log-capture.h"
#include "snmp-peer.h"

#include <gtest/gtest.h>
#include <ovcore-comm-snmp.h>
#include <ovcore-nodes.h>
#include <ovsrvflags.h>

#include <string>

namespace
{
// Credentials stored for zone 0 and for every zone; the address is the
// test snmpd's, whose port comes first, then the zone's port list (161,
// where nothing answers).
class SettingsCheckTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(SnmpPeer::get().ready());
      ExecuteSQL(L"DELETE FROM snmp_communities");
      ExecuteSQL(L"DELETE FROM usm_credentials");
      SnmpSetDefaultTimeout(300);
      SnmpSetDefaultRetryCount(1);
      m_testOids.add(L".1.3.6.1.2.1.1.2.0");
   }
   void TearDown() override
   {
      SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
      SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
   }

   static void storeCommunity(int zone, int id, const char *community)
   {
      ExecuteSQL((L"INSERT INTO snmp_communities (zone,id,community) VALUES (" + std::to_wstring(zone) + L"," + std::to_wstring(id) +
                  L",'" + std::wstring(community, community + strlen(community)) + L"')")
                     .c_str());
   }
   static void storeUser(int id, const char *user, int auth, int priv, const std::string &authPassword)
   {
      std::string privPassword = SnmpPeer::get().value("ORVANE_TEST_SNMP_PRIV_PASSWORD");
      std::string sql = "INSERT INTO usm_credentials (zone,id,user_name,auth_method,priv_method,auth_password,priv_password) VALUES (0," +
                        std::to_string(id) + ",'" + user + "'," + std::to_string(auth) + "," + std::to_string(priv) + ",'" + authPassword +
                        "','" + privPassword + "')";
      ExecuteSQL(std::wstring(sql.begin(), sql.end()).c_str());
   }

   std::unique_ptr<SNMP_Transport> check(SNMP_Version minVersion, const SNMP_SecurityContext *originalContext = nullptr,
                                         bool discoveryProbe = false)
   {
      m_version = SNMP_VERSION_DEFAULT;
      return std::unique_ptr<SNMP_Transport>(SnmpCheckCommSettings(0, InetAddress::LOOPBACK, &m_version, SnmpPeer::get().agentPort(),
                                                                   GetWellKnownPorts(L"snmp", 0), originalContext, m_testOids, 0,
                                                                   discoveryProbe, true, minVersion));
   }

   // The ports and community passes of the check, in order.
   static std::vector<std::wstring> passes(const LogCapture &log)
   {
      std::vector<std::wstring> passes;
      for (const auto &step : steps(log))
         if (step.starts_with(L"checking port") || step.starts_with(L"trying version"))
            passes.push_back(step);
      return passes;
   }

   // The check's own lines, without "SnmpCheckCommSettings(127.0.0.1): " and the like.
   static std::vector<std::wstring> steps(const LogCapture &log)
   {
      std::vector<std::wstring> steps;
      for (const auto &line : log.messagesStartingWith(L"D [snmp.discovery]"))
         steps.push_back(line.substr(line.find(L"): ") + 3));
      return steps;
   }

   static std::wstring port(uint16_t port) { return L"checking port " + std::to_wstring(port); }

   StringList m_testOids;
   SNMP_Version m_version = SNMP_VERSION_DEFAULT;
};
} // namespace

// The zone's own communities come before those of every zone; none of them
// is written to the log.
TEST_F(SettingsCheckTest, CommunitiesInStoredOrderAfterVersion3)
{
   storeCommunity(-1, 1, "public");
   storeCommunity(0, 2, "zone-secret");
   LogCapture log;
   auto transport = check(SNMP_VERSION_2C);
   ASSERT_NE(nullptr, transport);
   EXPECT_EQ(SNMP_VERSION_2C, m_version);
   EXPECT_EQ(SNMP_VERSION_2C, transport->getSnmpVersion());
   EXPECT_STREQ("public", transport->getSecurityContext()->getCommunity());
   uint16_t agent = SnmpPeer::get().agentPort();
   EXPECT_EQ((std::vector<std::wstring>{L"starting check (proxy=0, originalPort=" + std::to_wstring(agent) + L")", port(agent), L"failed",
                                        L"trying version 1 community #1", L"trying version 1 community #2", L"success (version=1)"}),
             steps(log));
   EXPECT_EQ(0u, log.count(L"zone-secret"));
   EXPECT_EQ(0u, log.count(L"public"));
}

TEST_F(SettingsCheckTest, Version3UserFromTheZone)
{
   storeUser(1, "u_sha256_aes128", SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128, "wrong-auth-password");
   storeUser(2, "u_sha256_aes128", SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128, SnmpPeer::get().value("ORVANE_TEST_SNMP_AUTH_PASSWORD"));
   LogCapture log;
   auto transport = check(SNMP_VERSION_3);
   ASSERT_NE(nullptr, transport);
   EXPECT_EQ(SNMP_VERSION_3, m_version);
   EXPECT_EQ(2u, log.count(L"trying u_sha256_aes128/4:2"));
   EXPECT_EQ(0u, log.count(L"wrong-auth-password"));
   std::string password = SnmpPeer::get().value("ORVANE_TEST_SNMP_AUTH_PASSWORD");
   EXPECT_EQ(0u, log.count(std::wstring(password.begin(), password.end())));
}

// minVersion 3: no community is tried and a failure ends the check at the
// first port.
TEST_F(SettingsCheckTest, MinimumVersion3FailsWithoutFurtherPorts)
{
   storeCommunity(0, 1, "public");
   storeUser(1, "u_md5_none", SNMP_AUTH_MD5, SNMP_ENCRYPT_NONE, "wrong-auth-password");
   LogCapture log;
   EXPECT_EQ(nullptr, check(SNMP_VERSION_3));
   EXPECT_EQ(1u, log.count(L"checking port"));
   EXPECT_EQ(0u, log.count(L"trying version"));
   EXPECT_TRUE(log.contains(L"SnmpCheckCommSettings(127.0.0.1): failed"));
}

// minVersion 1 (SNMPv2c) never falls back to SNMPv1; minVersion 0 does, on
// every port.
TEST_F(SettingsCheckTest, VersionOrderOverPorts)
{
   storeCommunity(0, 1, "nobody");
   const struct
   {
      SNMP_Version minVersion;
      std::vector<std::wstring> passes;
   } cases[] = {
       {SNMP_VERSION_2C,
        {port(SnmpPeer::get().agentPort()), L"trying version 1 community #1", port(161), L"trying version 1 community #1"}},
       {SNMP_VERSION_1,
        {port(SnmpPeer::get().agentPort()), L"trying version 1 community #1", L"trying version 0 community #1", port(161),
         L"trying version 1 community #1", L"trying version 0 community #1"}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.minVersion);
      LogCapture log;
      EXPECT_EQ(nullptr, check(c.minVersion));
      EXPECT_EQ(c.passes, passes(log));
   }
}

// In discovery the probe switches leave versions out; the configuration
// poll (no discovery) ignores them.
TEST_F(SettingsCheckTest, DiscoveryProbeSwitches)
{
   storeCommunity(0, 1, "nobody");
   storeUser(1, "u_md5_none", SNMP_AUTH_MD5, SNMP_ENCRYPT_NONE, "wrong-auth-password");
   std::wstring agent = port(SnmpPeer::get().agentPort());
   const struct
   {
      uint64_t disabled;
      SNMP_Version minVersion;
      bool discoveryProbe;
      std::vector<std::wstring> passes;
      size_t userTries;
   } cases[] = {
       {AF_DISABLE_SNMP_V3_PROBE, SNMP_VERSION_3, true, {agent}, 0},
       {AF_DISABLE_SNMP_V1_PROBE | AF_DISABLE_SNMP_V2_PROBE, SNMP_VERSION_1, true, {agent}, 1},
       {AF_DISABLE_SNMP_V2_PROBE,
        SNMP_VERSION_1,
        true,
        {agent, L"trying version 0 community #1", port(161), L"trying version 0 community #1"},
        2},
       {AF_DISABLE_SNMP_V3_PROBE | AF_DISABLE_SNMP_V1_PROBE | AF_DISABLE_SNMP_V2_PROBE,
        SNMP_VERSION_2C,
        false,
        {agent, L"trying version 1 community #1", port(161), L"trying version 1 community #1"},
        2},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.disabled);
      SetServerFlag(c.disabled);
      LogCapture log;
      EXPECT_EQ(nullptr, check(c.minVersion, nullptr, c.discoveryProbe));
      ClearServerFlag(c.disabled);
      EXPECT_EQ(c.passes, passes(log));
      EXPECT_EQ(c.userTries, log.count(L"trying u_md5_none"));
   }
}

// The original community goes first (#0) and is not tried again from the
// list.
TEST_F(SettingsCheckTest, OriginalCommunityIsTriedOnce)
{
   storeCommunity(0, 1, "stale");
   storeCommunity(0, 2, "public");
   SNMP_SecurityContext original("stale");
   LogCapture log;
   auto transport = check(SNMP_VERSION_2C, &original);
   ASSERT_NE(nullptr, transport);
   EXPECT_TRUE(log.contains(L"trying version 1 community #0"));
   EXPECT_FALSE(log.contains(L"trying version 1 community #1"));
   EXPECT_TRUE(log.contains(L"trying version 1 community #2"));
}

// A proxy node that does not exist ends the check at the first port.
TEST_F(SettingsCheckTest, UnknownProxyNodeEndsTheCheck)
{
   storeCommunity(0, 1, "public");
   SNMP_Version version;
   LogCapture log;
   EXPECT_EQ(nullptr, SnmpCheckCommSettings(999999, InetAddress::LOOPBACK, &version, SnmpPeer::get().agentPort(),
                                            GetWellKnownPorts(L"snmp", 0), nullptr, m_testOids, 0, false, true, SNMP_VERSION_1));
   EXPECT_EQ(
       (std::vector<std::wstring>{L"starting check (proxy=999999, originalPort=" + std::to_wstring(SnmpPeer::get().agentPort()) + L")",
                                  port(SnmpPeer::get().agentPort()), L"invalid proxy node ID 999999", L"failed"}),
       steps(log));
}

// An agent that has not the object still answers (SNMPv1 noSuchName); one
// that drops the community does not, in either request form.
TEST_F(SettingsCheckTest, TestRequestForms)
{
   const struct
   {
      SNMP_Version version;
      const char *community;
      bool separateRequests;
      bool answers;
   } cases[] = {
       {SNMP_VERSION_2C, "public", false, true}, {SNMP_VERSION_2C, "public", true, true},   {SNMP_VERSION_1, "public", false, true},
       {SNMP_VERSION_1, "public", true, true},   {SNMP_VERSION_2C, "nobody", false, false}, {SNMP_VERSION_2C, "nobody", true, false},
   };
   StringList oids;
   oids.add(L".1.3.6.1.9.9.9.0");
   oids.add(L".1.3.6.1.2.1.1.2.0");
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.community) + " v" + std::to_string(c.version) + (c.separateRequests ? " separate" : " together"));
      auto transport = SnmpPeer::get().community(c.version, c.community);
      EXPECT_EQ(c.answers, SnmpTestRequest(transport.get(), oids, c.separateRequests));
   }
}
