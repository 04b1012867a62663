// The discovery poll against a namespace peer: the management node reads
// the server host's ARP cache, which holds the peer once it was pinged, and
// queues it with the prefix of the interface it was seen on, skips it while
// queued, and once a node owns it, refuses it and reports the other MAC
// address that node's interface carries; a device read over SNMP has its
// gateways checked unless its routing table poll is off.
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
#include <ovcore-objects-poller-info.h>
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
   NetworkDeviceDriver driver;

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

   // A node read over SNMP from the namespace's snmpd, community "public".
   std::shared_ptr<Node> snmpNode(const wchar_t *name, const InetAddress &address)
   {
      auto node = Insert(std::make_shared<Node>(name, address, 0));
      node->setDriver(&driver);
      node->setCapabilities(NC_IS_SNMP);
      node->setSnmpPort(161);
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      return node;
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

// Pings the address until this host's ARP cache holds it (both ends learn each other).
bool PingIntoArpCache(const InetAddress &address, MacAddress *mac)
{
   return WaitUntil(
       [&]
       {
          IcmpPing(address, 1, 500, nullptr, 46, false);
          return InLocalArpCache(address, mac);
       },
       10000);
}
} // namespace

TEST_F(NodeDiscoveryPollTest, ANewArpNeighbourIsQueuedOnceAndAKnownOneReportsItsOtherMacAddress)
{
   NetworkNamespace peer("ovpoll", PeerNetwork());
   ASSERT_TRUE(peer.unavailable().empty()) << peer.unavailable();
   SnmpdPeer snmpd(peer, {"public"});
   ASSERT_TRUE(snmpd.running());
   MacAddress peerMac;
   ASSERT_TRUE(PingIntoArpCache(peer.farEnd(), &peerMac)) << "a ping fills this host's ARP cache";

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
   ASSERT_TRUE(WaitUntil([] { return HeldCount() == 1; })) << HeldCount() << " held after\n" << std::string(messages.begin(), messages.end());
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
   auto known = snmpNode(L"known", peer.farEnd());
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

// A device polled over SNMP (snmpd in the namespace, whose default route
// goes through this host): its ARP neighbour is queued, its gateway is
// checked, the connected route's empty next hop is not, and with routing
// table polls switched off the table is not read but the poll still ends.
TEST_F(NodeDiscoveryPollTest, ADevicesGatewaysAreCheckedUnlessItsRoutingTablePollIsOff)
{
   NetworkNamespace peer("ovpoll", PeerNetwork());
   ASSERT_TRUE(peer.unavailable().empty()) << peer.unavailable();
   char host[64];
   ASSERT_TRUE(peer.run(std::string("ip route add default via ") + peer.hostEnd().toStringA(host)));
   SnmpdPeer snmpd(peer, {"public"});
   ASSERT_TRUE(snmpd.running());
   MacAddress peerMac;
   ASSERT_TRUE(PingIntoArpCache(peer.farEnd(), &peerMac)) << "a ping fills this host's ARP cache";

   auto device = snmpNode(L"device", peer.farEnd());
   std::unique_ptr<InterfaceList> interfaces(device->getInterfaceList());
   ASSERT_NE(interfaces, nullptr) << "the namespace's snmpd answers";
   InterfaceInfo *veth = interfaces->findByIpAddress(peer.farEnd());
   ASSERT_NE(veth, nullptr);
   InetAddressList addresses;
   addresses.add(InetAddress(peer.farEnd().getAddressV4(), 30));
   NetObj::linkObjects(device, Insert(std::make_shared<Interface>(L"veth", L"veth", nullptr, veth->index, addresses, 6, 0)));

   std::wstring hostText = peer.hostEnd().toString().cstr();
   std::wstring messages = poll(*device);
   std::string narrow(messages.begin(), messages.end());
   EXPECT_NE(messages.find(L"   Checking ARP cache entry: IP=" + hostText), std::wstring::npos) << narrow;
   EXPECT_NE(messages.find(L"Reading routing table...\r\n"), std::wstring::npos) << narrow;
   EXPECT_NE(messages.find(L"   Checking gateway address " + hostText + L"\r\n"), std::wstring::npos) << narrow;
   EXPECT_EQ(messages.find(L"   Checking gateway address 0.0.0.0"), std::wstring::npos) << "a connected route has no gateway";
   ASSERT_TRUE(WaitUntil([] { return HeldCount() == 1; }));
   EXPECT_TRUE(HeldRecord(0)->ipAddr.equals(peer.hostEnd()));
   EXPECT_EQ(HeldRecord(0)->sourceType, DA_SRC_ARP_CACHE) << "the gateway was already queued from the ARP cache";

   device->setFlags(device->getFlags() | NF_DISABLE_ROUTE_POLL);
   messages = poll(*device);
   EXPECT_EQ(messages.find(L"Reading routing table"), std::wstring::npos);
   EXPECT_NE(messages.find(L"Finished discovery poll\r\n"), std::wstring::npos);
}
