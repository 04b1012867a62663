// Binding syslog records to nodes on a small store with zoning on, and the
// resolver cache of host names on an injected clock. Host names written as
// addresses resolve without DNS.
#include "../syslog-resolver-cache.h"
#include "lookup-tree.h"

#include <ovcore-comm-syslog.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class SyslogBindingTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_ENABLE_ZONING);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      Insert(std::make_shared<Zone>(0, L"default"));
      Insert(std::make_shared<Zone>(5, L"five"));
      a = Insert(std::make_shared<Node>(L"node-a", Address(L"10.5.0.1"), 0));
      b = Insert(std::make_shared<Node>(L"node-b", Address(L"10.5.0.2"), 0));
      management = Insert(std::make_shared<Node>(L"server", Address(L"10.5.0.9"), 0));
      Insert(std::make_shared<Node>(L"z5", Address(L"10.5.5.5"), 5));
      for (const wchar_t *address : {L"127.0.0.1", L"224.0.0.5", L"169.254.1.1", L"fe80::1"})
         Insert(std::make_shared<Node>((std::wstring(L"at-") + address).c_str(), Address(address), 0));
      g_dwMgmtNode = management->getId();
      SetSyslogResolverCacheTTL(0);
   }
   void TearDown() override
   {
      SetSyslogResolverCacheTTL(300);
      g_dwMgmtNode = 0;
      ResetObjectStore();
   }

   std::shared_ptr<Node> a, b, management;
};

std::shared_ptr<Node> NodeNamed(const char *name)
{
   std::wstring wideName(name, name + strlen(name));
   return std::static_pointer_cast<Node>(FindObjectByName(wideName.c_str(), OBJECT_NODE));
}

struct BindCase
{
   const char *name;
   const wchar_t *source;
   int32_t zoneUIN;
   bool presetToA;
   uint32_t presetId;
   const char *message;
   int policy;
   const char *expectedNode; // "" for none
   const char *expectedHostName;
   int32_t expectedZoneUIN;
};

const BindCase BIND_CASES[] = {
    {"loopback in zone 0 is the management node", L"127.0.0.1", 0, false, 0, "<13>1 - node-b a - - - x", 0, "server", "node-b", 0},
    {"loopback in zone 5 goes by the policy", L"127.0.0.1", 5, false, 0, "<13>1 - z5 a - - - x", 0, "z5", "z5", 5},
    {"preset node that is gone", L"10.5.0.1", 0, false, 999999, "<13>x", 0, "", "10.5.0.1", 0},
    {"preset node keeps its own zone", L"10.5.0.2", 5, true, 0, "<13>x", 0, "node-a", "node-a", 0},
    {"policy 0: address first", L"10.5.0.1", 0, false, 0, "<13>1 - node-b a - - - x", 0, "node-a", "node-b", 0},
    {"policy 1: host name first", L"10.5.0.1", 0, false, 0, "<13>1 - node-b a - - - x", 1, "node-b", "node-b", 0},
    {"unknown address, name resolves to a node", L"10.99.0.1", 0, false, 0, "<13>1 - 10.5.0.2 a - - - x", 0, "node-b", "10.5.0.2", 0},
    {"resolved to loopback", L"10.99.0.1", 0, false, 0, "<13>1 - 127.0.0.1 a - - - x", 0, "", "127.0.0.1", 0},
    {"resolved to multicast", L"10.99.0.1", 0, false, 0, "<13>1 - 224.0.0.5 a - - - x", 0, "", "224.0.0.5", 0},
    {"resolved to IPv4 link-local", L"10.99.0.1", 0, false, 0, "<13>1 - 169.254.1.1 a - - - x", 0, "", "169.254.1.1", 0},
    {"resolved to IPv6 link-local", L"10.99.0.1", 0, false, 0, "<13>1 - fe80::1 a - - - x", 0, "", "fe80::1", 0},
    {"no node at all", L"10.99.0.1", 0, false, 0, "<13>x", 0, "", "10.99.0.1", 0},
};
} // namespace

TEST_F(SyslogBindingTest, RecordsBindByPresetLoopbackAddressAndHostName)
{
   for (const BindCase &c : BIND_CASES)
   {
      SCOPED_TRACE(c.name);
      uint32_t preset = c.presetToA ? a->getId() : c.presetId;
      SyslogMessage m(Address(c.source), 1000, c.zoneUIN, preset, c.message, strlen(c.message));
      ASSERT_TRUE(m.parse(false));
      std::shared_ptr<Node> expected = NodeNamed(c.expectedNode);
      uint64_t countBefore = (expected != nullptr) ? expected->getSyslogMessageCount() : 0;
      bool bound = m.bindToNode(c.policy);
      EXPECT_EQ(bound, expected != nullptr);
      EXPECT_STREQ(m.getHostName(), c.expectedHostName);
      EXPECT_EQ(m.getZoneUIN(), c.expectedZoneUIN);
      if (!bound)
      {
         EXPECT_EQ(m.getSourceObjectId(), 0u);
         EXPECT_EQ(m.getNode(), nullptr);
         continue;
      }
      EXPECT_EQ(m.getNode(), expected);
      EXPECT_EQ(m.getSourceObjectId(), expected->getId());
      EXPECT_EQ(expected->getSyslogMessageCount(), countBefore + 1);
   }
}

TEST_F(SyslogBindingTest, TheCacheKeepsHitsAndMissesForItsTimeToLive)
{
   time_t now = 100000;
   SyslogResolverCache cache([&now] { return now; });
   cache.setTTL(300);
   EXPECT_EQ(cache.findNodeId("late", 0), 0u);
   EXPECT_EQ(cache.findNodeId("node-a", 0), a->getId());
   auto late = Insert(std::make_shared<Node>(L"late", Address(L"10.5.0.3"), 0));
   now += 299;
   EXPECT_EQ(cache.findNodeId("late", 0), 0u);
   EXPECT_EQ(cache.findNodeId("late", 5), late->getId()) << "each zone has entries of its own";
   now += 1;
   EXPECT_EQ(cache.findNodeId("late", 0), late->getId());
   EXPECT_EQ(cache.findNodeId("", 0), 0u);

   cache.setTTL(300);
   EXPECT_EQ(cache.findNodeId("node-b", 0), b->getId());
   EXPECT_EQ(cache.size(), 1u) << "a new TTL empties the cache";

   cache.setTTL(0);
   auto later = Insert(std::make_shared<Node>(L"later", Address(L"10.5.0.4"), 0));
   EXPECT_EQ(cache.findNodeId("later", 0), later->getId());
   EXPECT_EQ(cache.findNodeId("gone", 0), 0u);
   EXPECT_EQ(cache.size(), 0u) << "TTL 0 stores nothing";
}

TEST_F(SyslogBindingTest, AFullCacheStillAnswersButStoresNoMore)
{
   time_t now = 100000;
   SyslogResolverCache cache([&now] { return now; });
   cache.setTTL(300);
   for (size_t i = 0; i < SYSLOG_RESOLVER_CACHE_LIMIT; i++)
   {
      std::string name = "10.77." + std::to_string(i / 256) + "." + std::to_string(i % 256);
      ASSERT_EQ(cache.findNodeId(name.c_str(), 0), 0u);
   }
   ASSERT_EQ(cache.size(), SYSLOG_RESOLVER_CACHE_LIMIT);
   EXPECT_EQ(cache.findNodeId("node-a", 0), a->getId());
   EXPECT_EQ(cache.size(), SYSLOG_RESOLVER_CACHE_LIMIT);
   auto newcomer = Insert(std::make_shared<Node>(L"10.77.0.5", Address(L"10.5.0.5"), 0));
   EXPECT_EQ(cache.findNodeId("10.77.0.5", 0), 0u) << "a stored miss is still answered";
}
