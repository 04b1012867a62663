// The new-node procedure: the record read from a creation message or JSON,
// the refusal of an address the zone already knows (also by two creations
// racing for one address), the creation flags, the SYS_NODE_ADDED event and
// where the new node is linked, with zoning on and off.
#include "lookup-tree.h"
#include "netobj-test-observers.h"

#include <ovcore-nodes-newnode.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>

#include <ovcore-classes-interface.h>
#include <ovcore-events-codes.h>
#include <ovcore-objects-status.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct JsonDocument
{
   explicit JsonDocument(const char *text) : value(json_loads(text, 0, nullptr)) {}
   // json_decref accepts null, so text that did not parse needs no check here.
   ~JsonDocument() { json_decref(value); }
   json_t *value;
};

class NewNodeTest : public ZonedStoreTest
{
 protected:
   void SetUp() override
   {
      // The override replaces the base set-up, so it has to be called, and before anything is
      // inserted.
      ZonedStoreTest::SetUp();
      Insert(std::make_shared<Zone>(7, L"branch"));
      subnet = Insert(std::make_shared<Subnet>(L"office", Address(L"10.5.0.0", 16), 0));
      existing = Insert(std::make_shared<Node>(L"existing", Address(L"10.5.9.9"), 0));
   }

   // Returns null on a refusal and leaves the reason in rcc, which may itself be null. The cluster
   // is set on the record directly rather than through the JSON text.
   std::shared_ptr<Node> create(const char *request, const InetAddress &address, uint32_t *rcc,
                                const std::shared_ptr<Cluster> &cluster = nullptr)
   {
      // Declared before data and so destroyed after it, which keeps the parsed tree alive during
      // the whole creation.
      JsonDocument json(request);
      NewNodeData data(json.value, address);
      data.cluster = cluster;
      return PollNewNode(&data, rcc);
   }

   std::shared_ptr<Subnet> subnet;
   std::shared_ptr<Node> existing;
};
} // namespace

TEST_P(NewNodeTest, MakesTheNodeBelowTheSubnetOfItsAddressOrRefusesAKnownAddress)
{
   struct Case
   {
      const char *request;
      const wchar_t *address;
      int maskBits;
      uint32_t rcc;
      const wchar_t *name;
      bool belowSubnet;
   } cases[] = {
       {R"({"name":"edge"})", L"10.5.1.1", 16, RCC_SUCCESS, L"edge", true},
       {R"({"name":42})", L"192.168.7.1", 0, RCC_SUCCESS, L"192.168.7.1", false},
       {R"({})", L"127.0.0.1", 0, RCC_SUCCESS, L"127.0.0.1", false},
       {R"({"name":"twin"})", L"10.5.9.9", 0, RCC_ADDRESS_IN_USE, nullptr, false},
       {R"({"name":"network"})", L"10.5.0.0", 0, RCC_ADDRESS_IN_USE, nullptr, false},
   };
   for (const Case &c : cases)
   {
      // Starts from a value that none of the cases expects, so a code that was never written shows
      // up as a failure.
      uint32_t rcc = 0xFFFFFFFF;
      std::shared_ptr<Node> node = create(c.request, Address(c.address, c.maskBits), &rcc);
      EXPECT_EQ(rcc, c.rcc) << c.address;
      if (c.rcc != RCC_SUCCESS)
      {
         EXPECT_EQ(node, nullptr) << c.address;
         continue;
      }
      ASSERT_NE(node, nullptr) << c.address;
      EXPECT_STREQ(node->getName(), c.name);
      EXPECT_EQ(node->getPrimaryIpAddress().getMaskBits(), 0) << c.address;
      EXPECT_EQ(FindObjectById(node->getId(), OBJECT_NODE), node) << c.address;
      EXPECT_EQ(subnet->isDirectChild(node->getId()), c.belowSubnet) << c.address;
      // Counts parents of any class, so a link to something other than the subnet would fail here
      // too.
      EXPECT_EQ(node->getParentsCount(-1), c.belowSubnet ? 1 : 0) << c.address;
   }
   // The refused twin must not have taken over the index entry of the address.
   EXPECT_EQ(FindNodeByIP(0, Address(L"10.5.9.9")), existing);
   EXPECT_NE(FindNodeByIP(0, Address(L"10.5.1.1")), nullptr);
}

// The same address is asked for in zone 7 while the existing node has it in zone 0. With zoning
// on, the two don't collide; with zoning off, the zone in the request makes no difference and the
// address is refused.
TEST_P(NewNodeTest, AnAddressIsKnownOnlyInItsOwnZoneWhenZoningIsOn)
{
   uint32_t rcc = 0xFFFFFFFF;
   std::shared_ptr<Node> node = create(R"({"zoneUIN":7})", Address(L"10.5.9.9"), &rcc);
   if (GetParam())
   {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(rcc, RCC_SUCCESS);
      EXPECT_EQ(node->getZoneUIN(), 7);
      EXPECT_EQ(node->getParentsCount(-1), 0);
      EXPECT_EQ(FindNodeByIP(7, Address(L"10.5.9.9")), node);
   }
   else
   {
      EXPECT_EQ(node, nullptr);
      EXPECT_EQ(rcc, RCC_ADDRESS_IN_USE);
   }
   EXPECT_EQ(FindNodeByIP(0, Address(L"10.5.9.9")), existing);
}

TEST_P(NewNodeTest, ANodeForAClusterJoinsItAndItsSubnet)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"db", 0));
   std::shared_ptr<Node> node = create(R"({"name":"db-1"})", Address(L"10.5.3.1"), nullptr, cluster);
   ASSERT_NE(node, nullptr);
   EXPECT_TRUE(cluster->isDirectChild(node->getId()));
   EXPECT_TRUE(subnet->isDirectChild(node->getId()));
   // The cluster and the subnet are both parents; joining the one does not replace the other.
   EXPECT_EQ(node->getParentsCount(-1), 2);
}

TEST_P(NewNodeTest, TheDuplicateCheckCanBeSkipped)
{
   uint32_t rcc = 0xFFFFFFFF;
   std::shared_ptr<Node> node = create(R"({"creationFlags":"0x100"})", Address(L"10.5.0.0"), &rcc);
   ASSERT_NE(node, nullptr);
   EXPECT_EQ(rcc, RCC_SUCCESS);
}

// The fields a test sets in both request forms, and what they give.
static void ExpectRequestSettings(const NewNodeData &data)
{
   // Both callers pass an address with 24 mask bits, which the request constructors reset to 0.
   EXPECT_EQ(data.ipAddr.getMaskBits(), 0);
   EXPECT_EQ(data.creationFlags, 0x0205u);
   EXPECT_EQ(data.agentPort, 4701);
   EXPECT_EQ(data.snmpPort, 1161);
   EXPECT_EQ(data.etherNetIpPort, 2222);
   EXPECT_TRUE(data.etherNetIpAddress.equals(Address(L"10.9.0.2")));
   EXPECT_EQ(data.modbusTcpPort, 5020);
   EXPECT_EQ(data.modbusUnitId, 7);
   EXPECT_STREQ(data.name, L"edge");
   EXPECT_EQ(data.agentProxy, 11u);
   EXPECT_EQ(data.snmpProxy, 12u);
   EXPECT_EQ(data.mqttProxy, 13u);
   EXPECT_EQ(data.modbusProxy, 14u);
   EXPECT_EQ(data.etherNetIpProxy, 15u);
   EXPECT_EQ(data.icmpProxy, 16u);
   EXPECT_EQ(data.sshProxy, 17u);
   EXPECT_STREQ(data.sshLogin.cstr(), L"ops");
   EXPECT_STREQ(data.sshPassword.cstr(), L"pw");
   EXPECT_EQ(data.sshPort, 2022);
   EXPECT_EQ(data.vncProxy, 18u);
   EXPECT_STREQ(data.vncPassword.cstr(), L"vnc");
   EXPECT_EQ(data.vncPort, 5901);
   EXPECT_EQ(data.zoneUIN, 7);
   EXPECT_EQ(data.webServiceProxy, 19u);
   EXPECT_FALSE(data.doConfPoll);
   EXPECT_EQ(data.origin, NODE_ORIGIN_MANUAL);
}

TEST(NewNodeDataTest, ReadsEverySettingOfAMessageOrJsonRequest)
{
   OVCPMessage msg;
   // The casts pick the setField overload, and with it the width in which the field is stored.
   msg.setField(VID_CREATION_FLAGS, static_cast<uint32_t>(0x0205));
   msg.setField(VID_AGENT_PORT, static_cast<uint16_t>(4701));
   msg.setField(VID_SNMP_PORT, static_cast<uint16_t>(1161));
   msg.setField(VID_ETHERNET_IP_PORT, static_cast<uint16_t>(2222));
   msg.setField(VID_ETHERNET_IP_ADDRESS, Address(L"10.9.0.2"));
   msg.setField(VID_MODBUS_TCP_PORT, static_cast<uint16_t>(5020));
   msg.setField(VID_MODBUS_UNIT_ID, static_cast<uint16_t>(7));
   msg.setField(VID_OBJECT_NAME, L"edge");
   msg.setField(VID_AGENT_PROXY, static_cast<uint32_t>(11));
   msg.setField(VID_SNMP_PROXY, static_cast<uint32_t>(12));
   msg.setField(VID_MQTT_PROXY, static_cast<uint32_t>(13));
   msg.setField(VID_MODBUS_PROXY, static_cast<uint32_t>(14));
   msg.setField(VID_ETHERNET_IP_PROXY, static_cast<uint32_t>(15));
   msg.setField(VID_ICMP_PROXY, static_cast<uint32_t>(16));
   msg.setField(VID_SSH_PROXY, static_cast<uint32_t>(17));
   msg.setField(VID_SSH_LOGIN, L"ops");
   msg.setField(VID_SSH_PASSWORD, L"pw");
   msg.setField(VID_SSH_PORT, static_cast<uint16_t>(2022));
   msg.setField(VID_VNC_PROXY, static_cast<uint32_t>(18));
   msg.setField(VID_VNC_PASSWORD, L"vnc");
   msg.setField(VID_VNC_PORT, static_cast<uint16_t>(5901));
   msg.setField(VID_ZONE_UIN, static_cast<uint32_t>(7));
   msg.setField(VID_WEB_SERVICE_PROXY, static_cast<uint32_t>(19));
   ExpectRequestSettings(NewNodeData(msg, Address(L"10.9.0.1", 24)));

   // Flags 517 are 512 + 4 + 1, the 0x0205 of the message, so both forms have to meet the same
   // expectations.
   JsonDocument json(R"({"creationFlags":517,"agentPort":4701,"snmpPort":1161,"etherNetIpPort":2222,"etherNetIpAddress":"10.9.0.2",
      "modbusTcpPort":5020,"modbusUnitId":7,"name":"edge","agentProxy":11,"snmpProxy":12,"mqttProxy":13,"modbusProxy":14,
      "etherNetIpProxy":15,"icmpProxy":16,"sshProxy":17,"sshLogin":"ops","sshPassword":"pw","sshPort":2022,"vncProxy":18,
      "vncPassword":"vnc","vncPort":5901,"zoneUIN":7,"webServiceProxy":19})");
   ExpectRequestSettings(NewNodeData(json.value, Address(L"10.9.0.1", 24)));
}

// A client that leaves out a port in a message gets 0, whereas JSON falls back to the usual ports,
// such as 161 for SNMP and 22 for SSH.
TEST(NewNodeDataTest, AMissingSettingIsZeroInAMessageAndTheDefaultInJson)
{
   OVCPMessage msg;
   NewNodeData fromMessage(msg, Address(L"10.9.0.1"));
   EXPECT_EQ(fromMessage.snmpPort, 0);
   EXPECT_EQ(fromMessage.modbusUnitId, 0);
   EXPECT_FALSE(fromMessage.etherNetIpAddress.isValid());

   // Both values have the wrong JSON type. They are not converted to text: the address stays
   // invalid and the login empty.
   JsonDocument json(R"({"etherNetIpAddress":5,"sshLogin":12})");
   NewNodeData fromJson(json.value, Address(L"10.9.0.1"));
   EXPECT_EQ(fromJson.agentPort, 4700);
   EXPECT_EQ(fromJson.snmpPort, 161);
   EXPECT_EQ(fromJson.etherNetIpPort, 44818);
   EXPECT_EQ(fromJson.modbusTcpPort, 502);
   EXPECT_EQ(fromJson.modbusUnitId, 255);
   EXPECT_EQ(fromJson.sshPort, 22);
   EXPECT_EQ(fromJson.vncPort, 5900);
   EXPECT_FALSE(fromJson.etherNetIpAddress.isValid());
   EXPECT_TRUE(fromJson.sshLogin.isEmpty());

   // The constructor that takes only an address keeps its mask, unlike the two that read a
   // request.
   NewNodeData discovered(Address(L"10.9.0.1", 24));
   EXPECT_EQ(discovered.ipAddr.getMaskBits(), 24);
}

TEST_P(NewNodeTest, CreationFlagsSetNodeFlagsAndTheAddedEventCarriesTheOrigin)
{
   // Has to exist before the node is created, or the added event would be missed.
   EventRecorder recorder;
   NewNodeData data(Address(L"10.5.4.1", 16));
   // The bits combine to 0x0E55 and together must give the six node flags and the maintenance mode
   // checked below.
   data.creationFlags = 0x0001 | 0x0004 | 0x0040 | 0x0200 | 0x0400 | 0x0800 | 0x0010;
   data.origin = NODE_ORIGIN_AGENT_TUNNEL;
   std::shared_ptr<Node> node = PollNewNode(&data, nullptr);
   ASSERT_NE(node, nullptr);
   // Compares the whole flag word, so a flag set in excess fails as well as a missing one.
   EXPECT_EQ(node->getFlags(), NF_DISABLE_ICMP | NF_DISABLE_SNMP | NF_DISABLE_ETHERNET_IP | NF_DISABLE_SSH | NF_DISABLE_MODBUS | NF_DISABLE_VNC);
   EXPECT_TRUE(node->isInMaintenanceMode());
   EXPECT_EQ(node->getPrimaryIpAddress().getMaskBits(), 16);
   std::vector<String> origins;
   for (const PostedEvent &event : recorder.events())
   {
      // The recorder catches whatever is posted meanwhile, so the events are narrowed to the added
      // event of this very node.
      if ((event.code == SYS_NODE_ADDED) && (event.sourceObjectId == node->getId()))
      {
         ASSERT_EQ(event.parameterNames.size(), 1u);
         EXPECT_STREQ(event.parameterNames[0].cstr(), L"nodeOrigin");
         origins.push_back(event.parameterValues[0]);
      }
   }
   ASSERT_EQ(origins.size(), 1u);
   // The origin travels as the decimal text of its number, not as a name.
   EXPECT_STREQ(origins[0].cstr(), L"2");
}

TEST_P(NewNodeTest, AnUnmanagedNodeGetsAnInterfaceOnlyForAUsableAddress)
{
   struct Case
   {
      const wchar_t *address;
      int interfaces;
   } cases[] = {{L"10.5.6.1", 1}, {L"169.254.1.1", 0}};
   for (const Case &c : cases)
   {
      NewNodeData data(Address(c.address));
      data.creationFlags = NEW_NODE_CREATE_UNMANAGED;
      std::shared_ptr<Node> node = PollNewNode(&data, nullptr);
      ASSERT_NE(node, nullptr) << c.address;
      EXPECT_EQ(node->getStatus(), STATUS_UNMANAGED) << c.address;
      EXPECT_EQ(node->getChildrenCount(OBJECT_INTERFACE), c.interfaces) << c.address;
   }
}

// Eight threads ask for the same address at once. Checking the address and claiming it must act as
// one step: exactly one thread may get a node and the other seven must be told that the address is
// in use. Forty rounds give a gap between the two steps many chances to show.
TEST_P(NewNodeTest, CreationsRacingForOneAddressMakeOneNode)
{
   constexpr int THREADS = 8;
   constexpr int ADDRESSES = 40;
   for (int a = 0; a < ADDRESSES; a++)
   {
      InetAddress address = Address((L"10.5.200." + std::to_wstring(a + 1)).c_str());
      std::atomic<int> ready{0};
      std::atomic<int> created{0};
      std::atomic<int> refused{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < THREADS; t++)
      {
         // Captures the round's locals by reference, so the threads must be joined before the
         // round ends. The record is built inside, one per thread.
         threads.emplace_back([&] {
            NewNodeData data(address);
            ready++;
            // Holds the threads until all eight have arrived, so that the creations really
            // overlap.
            while (ready.load() < THREADS)
               std::this_thread::yield();
            uint32_t rcc = 0xFFFFFFFF;
            if (PollNewNode(&data, &rcc) != nullptr)
               created++;
            else if (rcc == RCC_ADDRESS_IN_USE)
               refused++;
         });
      }
      // Joining first makes the counters final before they are compared.
      for (std::thread &thread : threads)
         thread.join();
      ASSERT_EQ(created.load(), 1) << address.toString().cstr();
      ASSERT_EQ(refused.load(), THREADS - 1);
   }
}

INSTANTIATE_TEST_SUITE_P(Zoning, NewNodeTest, testing::Bool(), ZoningName);
