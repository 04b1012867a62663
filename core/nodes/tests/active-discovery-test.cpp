// Active discovery against real answers: the direct sweep into a network
// namespace and a silent subnet, the bounds of subnet elements and the zone
// of direct answers on the loopback range (every 127/8 address answers
// there), the probes of each block from the server and through the test
// agent as proxy, and the thread's cycle, its progress and its wake-ups.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-active-discovery.h>
#include <ovcore-nodes-discovery-pipeline.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects.h>
#include <ovcore-topology-active-discovery.h>
#include <ovcore-topology-discovery-queue.h>
#include <ovcore-topology-discovery.h>
#include <ovcore-nodes-range-scan.h>
#include <ovsrvbufferconsole.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{
struct Answer
{
   std::wstring address;
   int32_t zoneUIN;
   uint32_t proxyId;
   std::wstring protocol;
   uint32_t rttMs;
};

struct Answers
{
   std::mutex lock;
   std::vector<Answer> all;

   std::set<std::wstring> addresses(const wchar_t *protocol)
   {
      std::lock_guard<std::mutex> guard(lock);
      std::set<std::wstring> found;
      for (const Answer &a : all)
         if (a.protocol == protocol)
            found.insert(a.address);
      return found;
   }
};

std::wstring Text(const InetAddress &address)
{
   return address.toString().cstr();
}

// ICMP only, unless a test asks for more.
class ActiveDiscoveryTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { s_pool = ThreadPoolCreate(L"DISCOVERY", 2, 16); }
   static void TearDownTestSuite()
   {
      ThreadPoolDestroy(s_pool);
      s_pool = nullptr;
   }
   void SetUp() override
   {
      InitObjects();
      if (FindZoneByUIN(0) == nullptr)
         Insert(std::make_shared<Zone>(0, L"default"));
      ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing", L"0", true);
   }
   void TearDown() override
   {
      for (const wchar_t *name :
           {L"NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing", L"NetworkDiscovery.ActiveDiscovery.EnableTCPProbing",
            L"NetworkDiscovery.ActiveDiscovery.BlockSize", L"NetworkDiscovery.ActiveDiscovery.InterBlockDelay",
            L"NetworkDiscovery.ActiveDiscovery.Interval", L"NetworkDiscovery.ActiveDiscovery.Schedule"})
         ConfigDelete(name);
      ClearTables({L"address_lists"});
      StopDiscoveryPoller();
      ClearDiscoveryQueues();
      ResetObjectStore();
   }
   static std::unique_ptr<Answers> scan(const InetAddressListElement &range)
   {
      auto answers = std::make_unique<Answers>();
      ScanAddressRange(
          range,
          [&answers](const InetAddress &address, int32_t zoneUIN, const NetObj *proxy, uint32_t rttMs, const wchar_t *protocol)
          {
             std::lock_guard<std::mutex> guard(answers->lock);
             answers->all.push_back({address.toString().cstr(), zoneUIN, (proxy != nullptr) ? proxy->getId() : 0, protocol, rttMs});
          });
      return answers;
   }
   static ThreadPool *s_pool;
};
ThreadPool *ActiveDiscoveryTest::s_pool = nullptr;
} // namespace

TEST_F(ActiveDiscoveryTest, TheDirectSweepFindsTheAnsweringFarEndAndNothingInASilentSubnet)
{
   NetworkNamespace peer("ovactd", PeerNetwork());
   ASSERT_EQ(peer.unavailable(), "");
   SilentSubnet silent;
   ASSERT_EQ(silent.unavailable(), "");
   ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.BlockSize", L"64", true);

   auto found = scan(InetAddressListElement(peer.farEnd(), peer.farEnd()));
   EXPECT_EQ(found->addresses(L"ICMP"), std::set<std::wstring>{Text(peer.farEnd())});
   ASSERT_EQ(found->all.size(), 1u);
   EXPECT_EQ(found->all[0].zoneUIN, 0);
   EXPECT_EQ(found->all[0].proxyId, 0u);

   auto none = scan(InetAddressListElement(silent.silentAddress(0), silent.silentAddress(199)));
   EXPECT_TRUE(none->all.empty()) << "200 silent addresses in 4 blocks";

   LogCapture log;
   InetAddressListElement range(peer.farEnd(), peer.farEnd());
   ScanAddressRange(range, ProcessActiveDiscoveryResponse);
   EXPECT_TRUE(log.contains(L"Active discovery - node " + Text(peer.farEnd()) + L" responded to ICMP probe")) << log.dump();
   EXPECT_TRUE(log.contains(L"Checking address " + Text(peer.farEnd()) + L" in zone 0 (source: Active Discovery)"));
   EXPECT_TRUE(log.contains(L"New node queued: " + Text(peer.farEnd()) + L"/32")) << log.dump();
}

TEST_F(ActiveDiscoveryTest, SubnetBoundsAndTheZoneOfDirectAnswers)
{
   Insert(std::make_shared<Zone>(7, L"no proxies"));
   const struct
   {
      const char *why;
      InetAddressListElement range;
      std::set<std::wstring> answering;
      int32_t zoneUIN;
      const wchar_t *logged;
   } cases[] = {
       {"a /30 leaves out its own and its broadcast address",
        InetAddressListElement(InetAddress::parse(L"127.0.0.8"), 30),
        {L"127.0.0.9", L"127.0.0.10"},
        0,
        L"Starting active discovery check on range 127.0.0.8/30@0"},
       {"a /31 has no host between its own and its broadcast address",
        InetAddressListElement(InetAddress::parse(L"127.0.0.2"), 31),
        {},
        0,
        L"Invalid address range 127.0.0.2/31@0"},
       {"a /32 neither",
        InetAddressListElement(InetAddress::parse(L"127.0.0.5"), 32),
        {},
        0,
        L"Invalid address range 127.0.0.5/32@0"},
       {"a range of one address is scanned",
        InetAddressListElement(InetAddress::parse(L"127.0.0.5"), InetAddress::parse(L"127.0.0.5")),
        {L"127.0.0.5"},
        0,
        nullptr},
       {"a zone without proxies is scanned directly and keeps its zone",
        InetAddressListElement(InetAddress::parse(L"127.0.0.20"), InetAddress::parse(L"127.0.0.21"), 7),
        {L"127.0.0.20", L"127.0.0.21"},
        7,
        L"Zone no proxies [uin=7] has no proxy nodes configured, using direct scan for address range 127.0.0.20-127.0.0.21@7"},
       {"a zone that does not exist",
        InetAddressListElement(InetAddress::parse(L"127.0.0.20"), InetAddress::parse(L"127.0.0.21"), 8),
        {},
        0,
        L"Invalid zone UIN for address range 127.0.0.20-127.0.0.21@8"},
       {"the last address below the first",
        InetAddressListElement(InetAddress::parse(L"127.0.0.9"), InetAddress::parse(L"127.0.0.8")),
        {},
        0,
        L"Invalid address range 127.0.0.9-127.0.0.8@0"},
       {"IPv6",
        InetAddressListElement(InetAddress::parse(L"::1"), InetAddress::parse(L"::1")),
        {},
        0,
        L"Active discovery on range ::1-::1@0 skipped - only IPv4 ranges supported"},
       {"a proxy that does not exist",
        InetAddressListElement(InetAddress::parse(L"127.0.0.20"), InetAddress::parse(L"127.0.0.21"), 0, 999),
        {},
        0,
        L"Cannot find zone proxy node for address range 127.0.0.20-127.0.0.21@0"},
   };
   for (const auto &c : cases)
   {
      LogCapture log;
      auto found = scan(c.range);
      EXPECT_EQ(found->addresses(L"ICMP"), c.answering) << c.why;
      for (const Answer &a : found->all)
         EXPECT_EQ(a.zoneUIN, c.zoneUIN) << c.why;
      if (c.logged != nullptr)
         EXPECT_TRUE(log.contains(c.logged)) << c.why << ": " << log.dump();
   }
}

// Blocks of two over three addresses, from the server and through the test
// agent as proxy: each probe of each block logs its start at level 5.
TEST_F(ActiveDiscoveryTest, EachProbeOfEachBlockLogsItsStart)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto proxy = Insert(std::make_shared<Node>(L"scan-proxy", InetAddress::LOOPBACK, 0));
   proxy->setCapabilities(NC_IS_NATIVE_AGENT);
   proxy->setAgentPort(agent.port());
   ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing", L"1", true);
   ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.EnableTCPProbing", L"1", true);
   ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.BlockSize", L"2", true);
   const std::wstring via = L" via proxy scan-proxy [" + std::to_wstring(proxy->getId()) + L"]";
   const struct
   {
      const char *way;
      uint32_t proxyId;
      std::vector<std::wstring> lines;
   } cases[] = {
       {"from the server",
        0,
        {L"Starting SNMP check on range 127.0.0.60 - 127.0.0.61", L"Starting TCP check on range 127.0.0.60 - 127.0.0.61",
         L"Starting SNMP check on range 127.0.0.62 - 127.0.0.62", L"Starting TCP check on range 127.0.0.62 - 127.0.0.62"}},
       {"through a proxy",
        proxy->getId(),
        {L"Starting SNMP check on range 127.0.0.60 - 127.0.0.61" + via + L" (snmp=true tcp=true bs=2 delay=0)",
         L"Starting TCP check on range 127.0.0.60 - 127.0.0.61" + via,
         L"Starting SNMP check on range 127.0.0.62 - 127.0.0.62" + via + L" (snmp=true tcp=true bs=2 delay=0)",
         L"Starting TCP check on range 127.0.0.62 - 127.0.0.62" + via}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.way);
      LogCapture log;
      scan(InetAddressListElement(InetAddress::parse(L"127.0.0.60"), InetAddress::parse(L"127.0.0.62"), 0, c.proxyId));
      std::vector<std::wstring> started;
      for (const std::wstring &line : log.messages())
         if ((line.find(L"Starting SNMP check") != std::wstring::npos) || (line.find(L"Starting TCP check") != std::wstring::npos))
            started.push_back(line.substr(line.find(L"Starting ")));
      EXPECT_EQ(started, c.lines) << log.dump();
   }
   agent.stop();
}

TEST_F(ActiveDiscoveryTest, TheThreadScansItsListAndWakesOnAScheduleChange)
{
   SetServerFlag(AF_ACTIVE_NETWORK_DISCOVERY);
   ExecuteSQL(L"INSERT INTO address_lists (list_type,community_id,zone_uin,proxy_id,addr_type,addr1,addr2,comments) "
              L"VALUES (1,0,0,0,1,'127.0.0.2','127.0.0.3','')");
   ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.Interval", L"0", true);
   ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.BlockSize", L"1", true);
   ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.InterBlockDelay", L"400", true);
   LogCapture log;
   THREAD thread = StartActiveDiscoveryThread();
   WakeupActiveDiscoveryThread();
   ASSERT_TRUE(WaitUntil([&] { return log.contains(L"Empty active discovery schedule"); })) << log.dump();
   EXPECT_FALSE(IsActiveDiscoveryRunning());

   ConfigWriteStr(L"NetworkDiscovery.ActiveDiscovery.Schedule", L"* * * * *", true);
   ASSERT_TRUE(WaitUntil([] { return IsActiveDiscoveryRunning(); })) << "the change woke the thread: " << log.dump();
   EXPECT_EQ(std::wstring(GetCurrentActiveDiscoveryRange().cstr()), L"127.0.0.2-127.0.0.3@0");
   StringBufferConsole running;
   ShowActiveDiscoveryState(&running);
   EXPECT_NE(std::wstring(running.getOutput().cstr()).find(L"RUNNING"), std::wstring::npos);
   EXPECT_NE(std::wstring(running.getOutput().cstr()).find(L"127.0.0.2-127.0.0.3@0"), std::wstring::npos);
   EXPECT_NE(std::wstring(running.getOutput().cstr()).find(L"processing"), std::wstring::npos);

   ASSERT_TRUE(WaitUntil([] { return !IsActiveDiscoveryRunning(); }, 10000));
   EXPECT_TRUE(log.contains(L"Active discovery - node 127.0.0.2 responded to ICMP probe"));
   EXPECT_TRUE(log.contains(L"Active discovery - node 127.0.0.3 responded to ICMP probe"));
   EXPECT_EQ(std::wstring(GetCurrentActiveDiscoveryRange().cstr()), L"");
   StringBufferConsole sleeping;
   ShowActiveDiscoveryState(&sleeping);
   EXPECT_NE(std::wstring(sleeping.getOutput().cstr()).find(L"SLEEPING"), std::wstring::npos);

   ClearServerFlag(AF_ACTIVE_NETWORK_DISCOVERY);
   log.clear();
   WakeupActiveDiscoveryThread();
   StopActiveDiscoveryThread(thread);
   EXPECT_FALSE(log.contains(L"Starting active discovery check")) << "with active discovery off a wake-up scans nothing";
   EXPECT_TRUE(log.contains(L"Active discovery thread terminated"));
}

TEST_F(ActiveDiscoveryTest, AManualScanRunsItsRangesInOrder)
{
   auto ranges = new ObjectArray<InetAddressListElement>(0, 4, Ownership::True);
   ranges->add(new InetAddressListElement(InetAddress::parse(L"127.0.0.30"), InetAddress::parse(L"127.0.0.31")));
   ranges->add(new InetAddressListElement(InetAddress::parse(L"127.0.0.40"), 30));
   LogCapture log;
   RunManualActiveDiscovery(ranges);
   std::vector<std::wstring> started;
   for (const std::wstring &line : log.messages())
      if (line.find(L"Starting active discovery check on range") != std::wstring::npos)
         started.push_back(line.substr(line.find(L"range ") + 6, line.find(L" (") - line.find(L"range ") - 6));
   EXPECT_EQ(started, (std::vector<std::wstring>{L"127.0.0.30-127.0.0.31@0", L"127.0.0.40/30@0"}));
   EXPECT_TRUE(log.contains(L"Active discovery - node 127.0.0.41 responded to ICMP probe"));
}
