// A node's ARP cache, routing table and screenshots read through the test
// agent on 127.0.0.1, the owners of ARP addresses shown only to users who
// may read them, and the refusals of the device table requests.
#include "object-request-fixture.h"

#include <ovcore-nodes-node.h>

namespace
{
class DeviceTableRequestTest : public ObjectRequestTest
{
 protected:
   static std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
   {
      wchar_t text[256];
      return msg.getFieldAsString(fieldId, text, 256);
   }
};

TEST_F(DeviceTableRequestTest, ArpOwnersAreShownToTheirReadersOnly)
{
   auto node = agentNode();
   auto owner = Insert(std::make_shared<Node>(L"arp-owner", InetAddress::parse(L"10.0.0.1"), 0));
   std::unique_ptr<RecordingClientSession> reader = userSession();
   node->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);

   auto readArp = [&](RecordingClientSession &s) { return request(s, CMD_GET_ARP_CACHE, node->getId(), [](OVCPMessage &m) { m.setField(VID_FORCE_RELOAD, true); }); };
   std::shared_ptr<OVCPMessage> full = readArp(session);
   ASSERT_EQ(full->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_GE(full->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   EXPECT_EQ(full->getFieldAsInetAddress(VID_LIST_BASE).toString(), String(L"10.0.0.1"));
   EXPECT_EQ(full->getFieldAsUInt32(VID_LIST_BASE + 2), 2u);
   EXPECT_EQ(Text(*full, VID_LIST_BASE + 3), L"[2]") << "no interface of that index on the node";
   EXPECT_EQ(full->getFieldAsUInt32(VID_LIST_BASE + 4), owner->getId());
   EXPECT_EQ(Text(*full, VID_LIST_BASE + 5), L"arp-owner");

   std::shared_ptr<OVCPMessage> limited = readArp(*reader);
   ASSERT_EQ(limited->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(limited->getFieldAsUInt32(VID_LIST_BASE + 4), 0u) << "the reader may not read the owner";
   EXPECT_EQ(Text(*limited, VID_LIST_BASE + 5), L"");
}

TEST_F(DeviceTableRequestTest, RoutesNameTheirInterfaces)
{
   auto node = agentNode();
   std::shared_ptr<OVCPMessage> reply = request(CMD_GET_ROUTING_TABLE, node->getId());
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t count = reply->getFieldAsUInt32(VID_NUM_ELEMENTS);
   ASSERT_GE(count, 1u);
   for (uint32_t i = 0; i < count; i++)
   {
      uint32_t ifIndex = reply->getFieldAsUInt32(VID_LIST_BASE + 10 * i + 2);
      std::wstring expected = (ifIndex != 0) ? L"[" + std::to_wstring(ifIndex) + L"]" : L"";
      EXPECT_EQ(Text(*reply, VID_LIST_BASE + 10 * i + 6), expected) << "route " << i << ": the node has no interfaces";
   }
}

TEST_F(DeviceTableRequestTest, RefusalsAndMissingTables)
{
   auto node = Insert(std::make_shared<Node>(L"plain", InetAddress::LOOPBACK, 0));
   EXPECT_EQ(request(CMD_GET_SWITCH_FORWARDING_DATABASE, node->getId())->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_NO_FDB));
   EXPECT_EQ(request(CMD_GET_LOCATION_HISTORY, node->getId())->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_INVALID_OBJECT_ID))
      << "mobile devices only";

   std::unique_ptr<RecordingClientSession> stranger = userSession();
   for (uint16_t code : {CMD_GET_SWITCH_FORWARDING_DATABASE, CMD_GET_ROUTING_TABLE, CMD_GET_ARP_CACHE})
      EXPECT_EQ(request(*stranger, code, node->getId())->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << "code " << code;
   std::vector<RecordedAuditRecord> audit = stranger->audit();
   ASSERT_EQ(audit.size(), 3u);
   EXPECT_EQ(audit[0].text, L"Access denied on reading FDB");
   EXPECT_EQ(audit[1].text, L"Access denied on reading routing table");
   EXPECT_EQ(audit[2].text, L"Access denied on reading ARP cache");
}
TEST_F(DeviceTableRequestTest, ScreenshotIsAuditedOncePerNodeAndHour)
{
   auto node = agentNode();
   auto other = Insert(std::make_shared<Node>(L"second-desktop", InetAddress::LOOPBACK, 0));
   other->setCapabilities(NC_IS_NATIVE_AGENT);
   other->setAgentPort(agent.port());
   auto shoot = [this](uint32_t nodeId)
   { return request(CMD_GET_SCREENSHOT, 0, [nodeId](OVCPMessage &m) { m.setField(VID_NODE_ID, nodeId); }); };

   std::shared_ptr<OVCPMessage> reply = shoot(node->getId());
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   size_t size = 0;
   const uint8_t *image = reply->getBinaryFieldPtr(VID_FILE_DATA, &size);
   ASSERT_NE(image, nullptr);
   EXPECT_EQ(std::string(reinterpret_cast<const char *>(image), size), "PNG:Console") << "an unnamed session is the console";
   shoot(node->getId());
   shoot(other->getId());
   std::vector<RecordedAuditRecord> audit = session.audit();
   ASSERT_EQ(audit.size(), 2u) << "the same node again within the hour is not audited";
   EXPECT_EQ(audit[0].text, L"Screenshot taken for session \"Console\"");
}
} // namespace

