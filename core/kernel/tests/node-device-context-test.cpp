#include "ovcore-comm-device-context.h"

#include <gtest/gtest.h>

static std::shared_ptr<Node> NodeWith(uint64_t capabilities, uint32_t flags)
{
   auto node = std::make_shared<Node>(L"switch", InetAddress::parse("10.0.0.1"), 0);
   node->setCapabilities(capabilities);
   node->updateFlags(flags, flags);
   return node;
}

TEST(NodeDeviceContext, ProtocolsFollowTheNodeCapabilitiesAndNetconfAlsoItsFlags)
{
   struct Case
   {
      uint64_t capabilities;
      uint32_t flags;
      bool snmp, sshCommand, sshInteractive, netconf;
   } cases[] = {
      {0, 0, false, false, false, false},
      {NC_IS_SNMP, NF_DISABLE_SSH, true, false, false, false},
      {NC_SSH_COMMAND_CHANNEL | NC_SSH_INTERACTIVE_CHANNEL, NF_DISABLE_SSH, false, true, true, false},
      {NC_IS_NETCONF, 0, false, false, false, true},
      {NC_IS_NETCONF, NF_DISABLE_SSH, false, false, false, false},
      {NC_IS_NETCONF, NF_DISABLE_NETCONF, false, false, false, false},
   };
   for (const Case &c : cases)
   {
      NodeDeviceContext context(NodeWith(c.capabilities, c.flags), nullptr);
      SCOPED_TRACE(testing::Message() << std::hex << c.capabilities << "/" << c.flags);
      EXPECT_EQ(c.snmp, context.isSNMPAvailable());
      EXPECT_EQ(c.sshCommand, context.isSSHCommandChannelAvailable());
      EXPECT_EQ(c.sshInteractive, context.isSSHInteractiveChannelAvailable());
      EXPECT_EQ(c.netconf, context.isNETCONFAvailable());
   }
}

TEST(NodeDeviceContext, GivesTheTransportItWasGivenAndNoSessionsYet)
{
   auto transport = reinterpret_cast<SNMP_Transport *>(0x1000);
   NodeDeviceContext context(NodeWith(NC_IS_SNMP | NC_SSH_INTERACTIVE_CHANNEL | NC_IS_NETCONF, 0), transport);
   EXPECT_EQ(transport, context.getSNMPTransport());
   EXPECT_EQ(nullptr, context.getInteractiveSSH());
   EXPECT_FALSE(context.executeSSHCommand("show version", nullptr));
   const char *requests[] = {"<get/>"};
   char *responses[1] = {};
   EXPECT_EQ(0, context.executeNETCONFRequests(1, requests, responses, 1000));
   EXPECT_EQ(nullptr, NodeDeviceContext(NodeWith(NC_IS_SNMP, 0), nullptr).getSNMPTransport());
}
