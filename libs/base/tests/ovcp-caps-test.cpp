// Protocol version negotiation: the request as a bare control message with its version bits,
// and the peer's version and capabilities read from a control or an old field answer.
#include <gtest/gtest.h>
#include "ovcp.h"
#include "ovcp-codes.h"

#include <arpa/inet.h>
#include <memory>

TEST(OVCPCaps, RequestIsControlMessageWithOptionalVersionBits)
{
   struct Case
   {
      bool announce;
      uint16_t flags;
   };
   for (Case c : { Case{ false, 0x0020 }, Case{ true, 0x5020 } })
   {
      OVCP_MESSAGE *raw = CreateOVCPCapsRequest(77, c.announce);
      EXPECT_EQ(ntohs(raw->code), CMD_GET_OVCP_CAPS);
      EXPECT_EQ(ntohs(raw->flags), c.flags);
      EXPECT_EQ(ntohl(raw->size), 16u);
      EXPECT_EQ(ntohl(raw->id), 77u);
      EXPECT_EQ(ntohl(raw->numFields), 0u);
      MemFree(raw);
   }
}

TEST(OVCPCaps, PeerVersionFromAnswer)
{
   OVCP_MESSAGE *raw = CreateOVCPCapsRequest(5, true);
   std::unique_ptr<OVCPMessage> request(OVCPMessage::deserialize(raw, 16));
   MemFree(raw);
   ASSERT_NE(request, nullptr);

   // The inter-server listener's answer: version 5, no capability bits.
   std::unique_ptr<OVCPMessage> answer(CreateOVCPCapsAnswer(*request, 5, 0));
   EXPECT_EQ(answer->getCode(), CMD_OVCP_CAPS);
   EXPECT_EQ(answer->getId(), 5u);
   EXPECT_EQ(answer->getControlData(), 0x05000000u);
   OVCP_MESSAGE *wire = answer->serialize();
   std::unique_ptr<OVCPMessage> received(OVCPMessage::deserialize(wire, ntohl(wire->size)));
   MemFree(wire);
   uint32_t caps = 99;
   EXPECT_EQ(GetPeerOVCPVersion(received.get(), &caps), 5);
   EXPECT_EQ(caps, 0u);

   std::unique_ptr<OVCPMessage> withCaps(CreateOVCPCapsAnswer(*request, 4, 0xFF123456));
   EXPECT_EQ(GetPeerOVCPVersion(withCaps.get(), &caps), 4);
   EXPECT_EQ(caps, 0x123456u) << "capability bits cannot spill into the version";

   OVCPMessage fieldAnswer(CMD_REQUEST_COMPLETED, 5);
   fieldAnswer.setField(28, static_cast<uint32_t>(0));
   EXPECT_EQ(GetPeerOVCPVersion(&fieldAnswer, &caps), 1);
   EXPECT_EQ(GetPeerOVCPVersion(nullptr, nullptr), 1);
}
