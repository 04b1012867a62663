// The receiver on a byte channel: the peer's version read from each kind of answer without
// losing the message that follows, and closed, empty and timed-out channels reported.
#include <gtest/gtest.h>
#include "loopback-socket.h"
#include "ovcommchannel.h"
#include "ovcp-codes.h"
#include "ovcp-receiver.h"
#include "ovcp.h"

#include <memory>
#include <thread>
#include <vector>

namespace
{
// Copies the serialized frame into a vector and frees the raw buffer, so callers own plain bytes.
// The length comes from the header's size field, which is in network byte order.
std::vector<uint8_t> EncodedMessage(const OVCPMessage &msg)
{
   OVCP_MESSAGE *raw = msg.serialize();
   std::vector<uint8_t> bytes(reinterpret_cast<uint8_t *>(raw), reinterpret_cast<uint8_t *>(raw) + ntohl(raw->size));
   MemFree(raw);
   return bytes;
}

// The version request arrives at the peer (the loopback pair's client end),
// which answers with the given bytes and then closes or stays silent.
struct PeerVersionCase
{
   const char *name;
   std::vector<uint8_t> answer;
   bool closeAfterAnswer;
   bool result;
   int version;
   uint32_t capabilities;
   // When set, the peer thread appends a CMD_KEEPALIVE to the answer in the same send, so both can
   // reach the socket together.
   bool followingMessageReadable;
};
}

TEST(CommChannelMessageReceiver, PeerVersionIsReadWithoutLosingWhatFollows)
{
   OVCPMessage request(CMD_GET_OVCP_CAPS, 0);
   request.setControlData(0);
   std::unique_ptr<OVCPMessage> capsAnswer(CreateOVCPCapsAnswer(request, 4, 0x12));
   OVCPMessage refusal(CMD_REQUEST_COMPLETED, 0);
   refusal.setField(28, static_cast<uint32_t>(400));
   OVCPMessage following(CMD_KEEPALIVE, 9);

   // With every byte 0xFF the header's size reads as 4294967295, which the 16 bytes sent can never
   // satisfy.
   std::vector<uint8_t> garbage(16, 0xFF);
   // Silence counts as success with version 1 and no capabilities, while a closed channel and a
   // broken frame count as failure. The version and capabilities of failing cases are not
   // compared.
   std::vector<PeerVersionCase> cases = {
      {"control answer", EncodedMessage(*capsAnswer), false, true, 4, 0x12, true},
      {"field answer of an old peer", EncodedMessage(refusal), false, true, 1, 0, true},
      {"no answer", {}, false, true, 1, 0, false},
      {"peer closes", {}, true, false, 0, 0, false},
      {"broken frame", garbage, false, false, 0, 0, false},
   };
   for (const PeerVersionCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      LoopbackPair pair;
      ASSERT_TRUE(pair.ok());
      auto channel = std::make_shared<SocketCommChannel>(pair.server, nullptr, false);
      // The peer needs its own thread because the version call below blocks until an answer, a
      // close or its timeout. The lambda captures by reference, so it must be joined before this
      // iteration's variables go away.
      std::thread peer(
         [&]
         {
            uint8_t header[16];
            // MSG_WAITALL holds the read until the whole header is there; a short read would make
            // the code check below look at unfilled bytes.
            ASSERT_EQ(recv(pair.client, header, sizeof(header), MSG_WAITALL), 16);
            EXPECT_EQ(ntohs(reinterpret_cast<OVCP_MESSAGE *>(header)->code), CMD_GET_OVCP_CAPS);
            std::vector<uint8_t> bytes = c.answer;
            if (c.followingMessageReadable)
            {
               std::vector<uint8_t> next = EncodedMessage(following);
               bytes.insert(bytes.end(), next.begin(), next.end());
            }
            if (!bytes.empty())
               pair.send(bytes.data(), bytes.size());
            if (c.closeAfterAnswer)
               pair.closeClient();
         });

      int version = 0;
      // No case expects 99, so the cases that expect 0 prove that the call wrote the value itself.
      uint32_t capabilities = 99;
      Mutex sendMutex;
      EXPECT_EQ(OVCPGetPeerProtocolVersion(channel.get(), &version, &capabilities, &sendMutex, 200), c.result);
      peer.join();
      if (c.result)
      {
         EXPECT_EQ(version, c.version);
         EXPECT_EQ(capabilities, c.capabilities);
      }
      if (c.followingMessageReadable)
      {
         // This receiver starts with an empty buffer of its own and sees just what the version
         // call left in the channel. Had that call read past the answer, the keepalive would be
         // gone and this read would fail.
         CommChannelMessageReceiver receiver(channel, 4096, 65536);
         MessageReceiverResult result;
         std::unique_ptr<OVCPMessage> msg(receiver.readMessage(1000, &result));
         ASSERT_NE(msg, nullptr) << AbstractMessageReceiver::resultToText(result);
         EXPECT_EQ(msg->getCode(), CMD_KEEPALIVE);
         EXPECT_EQ(msg->getId(), 9u);
      }
   }
}

TEST(CommChannelMessageReceiver, ReportsClosedAndWaitingChannels)
{
   LoopbackPair pair;
   ASSERT_TRUE(pair.ok());
   auto channel = std::make_shared<SocketCommChannel>(pair.server, nullptr, false);
   CommChannelMessageReceiver receiver(channel, 4096, 65536);
   MessageReceiverResult result;
   // A timeout of 0 polls: an idle channel gives MSGRECV_WANT_READ at once, whereas a wait that
   // runs out gives MSGRECV_TIMEOUT. Callers can tell the two apart.
   EXPECT_EQ(receiver.readMessage(0, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_WANT_READ);
   EXPECT_EQ(receiver.readMessage(20, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_TIMEOUT);
   pair.closeClient();
   EXPECT_EQ(receiver.readMessage(1000, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_CLOSED);
}
