// The discovery poll of the management node against a namespace peer: the
// server host's ARP cache holds the peer once it was pinged, and the poll
// queues it with the prefix of the interface it was seen on, skips it while
// queued, and once a node owns it, refuses it and reports the other MAC
// address that node's interface carries.
#include "core-db-environment.h"
#include "held-discovered-addresses.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "wait-until.h"

#include <ovcore-classes-interface.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-templates.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes-poller-info.h>
#include <ovcore-objects.h>
#include <ovcore-sessions.h>
#include <ovcore-topology-discovery-queue.h>
#include <ovcore-topology-local.h>
#include <ovping.h>
#include <ovsrv-arp-cache.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <net/if.h>
#include <string>
#include <vector>

namespace
{
class PollMessages : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { text_ += text; }
   std::wstring text_;
};

// The events of one code on the queue, by their parameters; all events are taken off.
std::vector<std::map<std::wstring, std::wstring>> TakeEvents(uint32_t code)
{
   std::vector<std::map<std::wstring, std::wstring>> found;
   while (Event *event = g_eventQueue.get())
   {
      if (event->getCode() == code)
      {
         std::map<std::wstring, std::wstring> parameters;
         for (int i = 0; i < event->getParameters().size(); i++)
            parameters[event->getParameters().getName(i)] = event->getParameters().getValue(i);
         found.push_back(parameters);
      }
      delete event;
   }
   return found;
}

class NodeDiscoveryPollTest : public testing::Test
{
 protected:
   ThreadPool *pool = nullptr;

   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      pool = ThreadPoolCreate(L"DISCOVERY", 1, 4);
      SetDiscoveryStage1Job(HoldRecord);
      ReloadEvents(); // the creation script defines SYS_DUPLICATE_IP_ADDRESS
      TakeEvents(0);
   }
   void TearDown() override
   {
      SetDiscoveryStage1Job(nullptr);
      ThreadPoolDestroy(pool);
      g_dwMgmtNode = 0;
      DropHeldRecords();
      ClearDiscoveryQueues();
      ResetObjectStore();
   }

   static std::wstring poll(Node &node)
   {
      PollMessages messages;
      std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::DISCOVERY, std::static_pointer_cast<NetObj>(node.shared_from_this())));
      node.discoveryPoll(poller.get(), &messages, 1);
      return messages.text_;
   }
};

bool InLocalArpCache(const InetAddress &address, MacAddress *mac)
{
   std::shared_ptr<ArpCache> cache = GetLocalArpCache();
   ArpEntry *entry = (cache != nullptr) ? cache->findByIP(address) : nullptr;
   if (entry != nullptr)
      *mac = entry->macAddr;
   return entry != nullptr;
}
} // namespace

TEST_F(NodeDiscoveryPollTest, ANewArpNeighbourIsQueuedOnceAndAKnownOneReportsItsOtherMacAddress)
{
   NetworkNamespace peer("ovpoll", PeerNetwork());
   ASSERT_TRUE(peer.unavailable().empty()) << peer.unavailable();
   SnmpdPeer snmpd(peer, {"public"});
   ASSERT_TRUE(snmpd.running());
   MacAddress peerMac;
   ASSERT_TRUE(WaitUntil(
       [&]
       {
          IcmpPing(peer.farEnd(), 1, 500, nullptr, 46, false);
          return InLocalArpCache(peer.farEnd(), &peerMac);
       },
       10000))
       << "a ping fills this host's ARP cache";

   auto server = Insert(std::make_shared<Node>(L"server", peer.hostEnd(), 0));
   server->setCapabilities(NC_IS_LOCAL_MGMT);
   g_dwMgmtNode = server->getId(); // the source of the server's own events
   std::wstring ifName(peer.hostInterface().begin(), peer.hostInterface().end());
   InetAddressList hostAddresses;
   hostAddresses.add(InetAddress(peer.hostEnd().getAddressV4(), 30));
   auto link = Insert(std::make_shared<Interface>(ifName.c_str(), ifName.c_str(), nullptr, if_nametoindex(peer.hostInterface().c_str()),
                                                  hostAddresses, 6, 0));
   NetObj::linkObjects(server, link);

   std::wstring messages = poll(*server);
   EXPECT_NE(messages.find(L"Starting discovery poll\r\n"), std::wstring::npos) << std::string(messages.begin(), messages.end());
   EXPECT_NE(messages.find(L"   Checking ARP cache entry: IP=" + std::wstring(peer.farEnd().toString().cstr())), std::wstring::npos);
   EXPECT_NE(messages.find(L"Finished discovery poll\r\n"), std::wstring::npos);
   ASSERT_TRUE(WaitUntil([] { return HeldCount() == 1; }));
   {
      const DiscoveredAddress &record = *HeldRecord(0);
      EXPECT_TRUE(record.ipAddr.equals(peer.farEnd()));
      EXPECT_EQ(record.ipAddr.getMaskBits(), 30) << "the prefix of the interface it was seen on";
      EXPECT_EQ(record.sourceType, DA_SRC_ARP_CACHE);
      EXPECT_EQ(record.sourceNodeId, server->getId());
      EXPECT_EQ(record.macAddr, peerMac);
   }

   poll(*server);
   EXPECT_FALSE(WaitUntil([] { return HeldCount() > 1; }, 500)) << "a queued address is not queued again";

   DropHeldRecords();
   auto known = Insert(std::make_shared<Node>(L"known", peer.farEnd(), 0));
   NetworkDeviceDriver driver;
   known->setDriver(&driver);
   known->setCapabilities(NC_IS_SNMP);
   known->setSnmpPort(161);
   known->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   InetAddressList farAddresses;
   farAddresses.add(InetAddress(peer.farEnd().getAddressV4(), 30));
   auto farLink = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, farAddresses, 6, 0));
   const uint8_t otherMac[] = {0x02, 0x00, 0x5e, 0x10, 0x00, 0x01};
   farLink->setMacAddress(MacAddress(otherMac, 6), false);
   NetObj::linkObjects(known, farLink);

   poll(*server);
   EXPECT_FALSE(WaitUntil([] { return HeldCount() > 0; }, 500)) << "a known address is not queued";
   auto events = TakeEvents(SYS_DUPLICATE_IP_ADDRESS);
   ASSERT_EQ(events.size(), 1u) << "the device still has the address, at another MAC address than its interface object";
   EXPECT_EQ(events[0][L"ipAddress"], peer.farEnd().toString().cstr());
   EXPECT_EQ(events[0][L"knownNodeId"], std::to_wstring(known->getId()));
   EXPECT_EQ(events[0][L"knownInterfaceName"], L"eth0");
   EXPECT_EQ(events[0][L"knownMacAddress"], MacAddress(otherMac, 6).toString().cstr());
   EXPECT_EQ(events[0][L"discoveredMacAddress"], peerMac.toString().cstr());
   EXPECT_EQ(events[0][L"discoverySourceNodeId"], std::to_wstring(server->getId()));
   EXPECT_EQ(events[0][L"discoveryDataSource"], L"ARP Cache");
}
