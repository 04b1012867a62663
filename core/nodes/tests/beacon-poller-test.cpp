// The beacon poller's tests: which host entries become beacons, and that a
// loss of connectivity and its end each change the server flag once, with
// real pings to a namespace's peer and to a subnet where nothing answers.
#include "ovcore-nodes-beacon.h"
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "network-namespace.h"

#include <ovcore-events-builder.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <mutex>

namespace
{
InetAddress Parse(const wchar_t *text)
{
   return InetAddress::parse(text);
}

// A beacon that answers (a namespace's far end) and one that never does;
// the events come from the management node.
class BeaconPollerTest : public testing::Test
{
 protected:
   BeaconPollerTest() : peer("ovbeacon", PeerNetwork()) {}

   static void SetUpTestSuite() { ASSERT_TRUE(LoadEventTemplates()); }

   void SetUp() override
   {
      if (!peer.unavailable().empty())
         GTEST_SKIP() << peer.unavailable();
      if (!silent.unavailable().empty())
         GTEST_SKIP() << silent.unavailable();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      g_dwMgmtNode = Insert(std::make_shared<Node>(L"server", Address(L"10.30.0.1"), 0))->getId();
      ClearServerFlag(AF_NO_NETWORK_CONNECTIVITY);
      SetEventObserver(
          [this](const PostedEvent &event)
          {
             std::lock_guard<std::mutex> guard(eventLock);
             events.push_back(event);
          });
   }

   void TearDown() override
   {
      SetEventObserver(nullptr);
      ClearServerFlag(AF_NO_NETWORK_CONNECTIVITY);
      g_dwMgmtNode = 0;
      ResetObjectStore();
   }

   std::vector<PostedEvent> takeEvents()
   {
      std::lock_guard<std::mutex> guard(eventLock);
      return std::move(events);
   }

   void expectOneEvent(uint32_t code, const wchar_t *beaconCount)
   {
      std::vector<PostedEvent> posted = takeEvents();
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].code, code);
      EXPECT_EQ(posted[0].sourceObjectId, g_dwMgmtNode);
      ASSERT_EQ(posted[0].parameterNames.size(), 1u);
      EXPECT_STREQ(posted[0].parameterNames[0].cstr(), L"numberOfBeacons");
      EXPECT_STREQ(posted[0].parameterValues[0].cstr(), beaconCount);
   }

   InetAddress answering() const { return peer.farEnd(); }
   InetAddress silentBeacon() const { return silent.silentAddress(7); }

   NetworkNamespace peer;
   SilentSubnet silent;
   std::mutex eventLock;
   std::vector<PostedEvent> events;
};
} // namespace

TEST(BeaconHosts, OnlyUsableAddressesAreKeptInListOrder)
{
   struct Case
   {
      const wchar_t *hosts;
      std::vector<const wchar_t *> expected;
   } cases[] = {
       {L",  ,127.0.0.1", {}},
       {L"0.0.0.0, 224.0.0.1, 169.254.1.1, ::1", {}},
       {L" 192.0.2.1 ,10.1.2.3", {L"192.0.2.1", L"10.1.2.3"}},
       {L"no-such-host.invalid,10.1.2.3", {L"10.1.2.3"}},
       {L"10.1.2.3,,2001:db8::1", {L"10.1.2.3", L"2001:db8::1"}},
   };
   for (const Case &c : cases)
   {
      std::vector<InetAddress> beacons = ResolveBeaconHosts(c.hosts);
      ASSERT_EQ(beacons.size(), c.expected.size()) << c.hosts;
      for (size_t i = 0; i < beacons.size(); i++)
         EXPECT_TRUE(beacons[i].equals(Parse(c.expected[i]))) << c.hosts;
   }
}

TEST_F(BeaconPollerTest, LossAndReturnEachChangeTheFlagOnce)
{
   BeaconPoller lost({silentBeacon()}, 200, 46);
   EXPECT_EQ(lost.runCycle(), static_cast<uint32_t>(SYS_NETWORK_CONNECTION_LOST));
   EXPECT_TRUE(IsServerFlagSet(AF_NO_NETWORK_CONNECTIVITY));
   EXPECT_EQ(lost.runCycle(), 0u);
   EXPECT_EQ(lost.runCycle(), 0u);
   EXPECT_TRUE(IsServerFlagSet(AF_NO_NETWORK_CONNECTIVITY));
   expectOneEvent(SYS_NETWORK_CONNECTION_LOST, L"1");

   BeaconPoller back({silentBeacon(), answering()}, 200, 46);
   EXPECT_EQ(back.runCycle(), static_cast<uint32_t>(SYS_NETWORK_CONNECTION_RESTORED));
   EXPECT_FALSE(IsServerFlagSet(AF_NO_NETWORK_CONNECTIVITY));
   EXPECT_EQ(back.runCycle(), 0u);
   expectOneEvent(SYS_NETWORK_CONNECTION_RESTORED, L"2");
}

TEST_F(BeaconPollerTest, AnAnswerFromALaterBeaconIsEnough)
{
   BeaconPoller poller({silentBeacon(), answering()}, 200, 46);
   EXPECT_EQ(poller.runCycle(), 0u);
   EXPECT_EQ(poller.runCycle(), 0u);
   EXPECT_FALSE(IsServerFlagSet(AF_NO_NETWORK_CONNECTIVITY));
   EXPECT_TRUE(takeEvents().empty());
}
