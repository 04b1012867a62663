// The receiver on a socket: messages split at any byte or several in one read, the buffer's
// growth and limit, garbage, close and time-out, and encrypted sessions that drop bad frames.
#include <gtest/gtest.h>
#include "compressed-frames.h"
#include "loopback-socket.h"
#include "ovcp-codes.h"
#include "ovcp-crypto.h"
#include "ovcp-fields.h"
#include "ovcp-receiver.h"

#include <memory>
#include <vector>

namespace
{
// Generous guard for waits that must succeed; never a timing assertion.
constexpr uint32_t WAIT = 10000;

// Returns the message as it travels on the wire. The bytes are copied into a vector because
// serialize() hands out a raw block that must go back through MemFree, and a vector lets the tests
// split, damage or repeat them freely.
std::vector<uint8_t> Wire(uint16_t code, uint32_t id, const wchar_t *text)
{
   OVCPMessage msg(code, id);
   msg.setField(VID_MESSAGE, text);
   OVCP_MESSAGE *raw = msg.serialize();
   auto p = reinterpret_cast<uint8_t *>(raw);
   // The size in the header is in network byte order, so it must go through ntohl before it can
   // bound the copy.
   std::vector<uint8_t> bytes(p, p + ntohl(raw->size));
   MemFree(raw);
   return bytes;
}

std::wstring Text(const OVCPMessage &msg)
{
   // Holds at most 255 characters and the terminator. A longer text comes back cut, which the
   // buffer growth test below counts on.
   wchar_t buffer[256];
   return msg.getFieldAsString(VID_MESSAGE, buffer, countof(buffer));
}

// The peer's half of a key exchange with the holder of key: its context and
// its session key answer (owned by the caller).
OVCPMessage *AnswerKeyRequest(EVP_PKEY *key, std::shared_ptr<OVCPEncryptionContext> *peer)
{
   // The key's holder asks and the peer answers, all in memory. SetupEncryptionContext fills in
   // both the peer's context and the answer that lets the holder build the matching one.
   OVCPMessage request(0, 1);
   PrepareKeyRequestMsg(&request, key, true);
   OVCPMessage *answer = nullptr;
   // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
   // value. The answer can therefore be null after a failure, and callers check it before use.
   EXPECT_EQ(SetupEncryptionContext(&request, peer, &answer, nullptr, OVCP_VERSION), OVCP_KEY_EXCHANGE_SUCCESS);
   return answer;
}

std::vector<uint8_t> EncryptedWire(OVCPEncryptionContext &peer, const wchar_t *text)
{
   // The plain bytes only have to live until encryptMessage returns, as the frame is a separate
   // block, copied below and released with MemFree.
   std::vector<uint8_t> plain = Wire(CMD_ADM_MESSAGE, 5, text);
   OVCP_ENCRYPTED_MESSAGE *frame = peer.encryptMessage(reinterpret_cast<OVCP_MESSAGE *>(plain.data()));
   std::vector<uint8_t> bytes(reinterpret_cast<uint8_t *>(frame), reinterpret_cast<uint8_t *>(frame) + ntohl(frame->size));
   MemFree(frame);
   return bytes;
}

class SocketReceiver : public ::testing::Test
{
protected:
   // Declared before the receiver, so it is destroyed after it: the receiver never outlives the
   // pair whose descriptor it was given.
   LoopbackPair m_pair;
   std::unique_ptr<SocketMessageReceiver> m_receiver;

   void SetUp() override
   {
      ASSERT_TRUE(m_pair.ok());
      // The buffer starts at 64 bytes and may grow to 1024. The tests choose their text lengths
      // around these two numbers, so a change here must be matched there.
      m_receiver = std::make_unique<SocketMessageReceiver>(m_pair.server, 64, 1024);
   }

   // Takes ownership of what readMessage returns, so a message is freed even when an expectation
   // fails. With allowChannelRead false the receiver may use only bytes it has already buffered.
   std::unique_ptr<OVCPMessage> read(uint32_t timeout, MessageReceiverResult *result, bool allowChannelRead = true)
   {
      return std::unique_ptr<OVCPMessage>(m_receiver->readMessage(timeout, result, allowChannelRead));
   }

   // Reads one frame per expectation: the text of a message that must come
   // through, or null for a frame that must be refused as undecryptable.
   void expectFrames(std::initializer_list<std::pair<const wchar_t *, const char *>> expected)
   {
      for (const auto &[text, what] : expected)
      {
         MessageReceiverResult result;
         auto msg = read(WAIT, &result);
         if (text == nullptr)
         {
            EXPECT_EQ(msg, nullptr) << what;
            EXPECT_EQ(result, MSGRECV_DECRYPTION_FAILURE) << what;
            continue;
         }
         // A failed ASSERT leaves this helper only, not the calling test; the remaining frames
         // then stay unread. It also guards the dereference in the next line.
         ASSERT_NE(msg, nullptr) << what << ": " << m_receiver->resultToText(result);
         EXPECT_EQ(Text(*msg), text) << what;
      }
   }
};
}

// A message split at any byte reaches the reader whole, and never before its last byte.
TEST_F(SocketReceiver, MessageSplitAtEveryByteBoundary)
{
   std::vector<uint8_t> wire = Wire(CMD_ADM_MESSAGE, 3, L"split me somewhere in the middle");
   // Runs from 1 to size - 1, so both parts hold at least one byte. The same receiver serves all
   // the splits, so a byte lost or left over in one round would spoil the next.
   for (size_t split = 1; split < wire.size(); split++)
   {
      ASSERT_TRUE(m_pair.send(wire.data(), split));
      MessageReceiverResult result;
      // A time-out of 0 makes this a poll: with the message incomplete it returns at once and
      // reports MSGRECV_WANT_READ, not MSGRECV_TIMEOUT. The part already taken must be kept for
      // the second read.
      EXPECT_EQ(read(0, &result), nullptr) << "split " << split;
      EXPECT_EQ(result, MSGRECV_WANT_READ) << "split " << split;
      ASSERT_TRUE(m_pair.send(wire.data() + split, wire.size() - split));
      auto msg = read(WAIT, &result);
      ASSERT_NE(msg, nullptr) << "split " << split << ": " << m_receiver->resultToText(result);
      EXPECT_EQ(result, MSGRECV_SUCCESS);
      EXPECT_EQ(Text(*msg), L"split me somewhere in the middle");
   }
}

TEST_F(SocketReceiver, SeveralMessagesInOneReadComeOutOneByOne)
{
   std::vector<uint8_t> all;
   for (uint32_t id = 1; id <= 3; id++)
   {
      std::vector<uint8_t> one = Wire(CMD_ADM_MESSAGE, id, L"batch");
      all.insert(all.end(), one.begin(), one.end());
   }
   OVCP_MESSAGE *binary = CreateRawOVCPMessage(CMD_TCP_PROXY_DATA, 9, 0, "xyz", 3);
   all.insert(all.end(), reinterpret_cast<uint8_t *>(binary), reinterpret_cast<uint8_t *>(binary) + ntohl(binary->size));
   MemFree(binary);
   // One send, so several messages can reach the receiver together. The last is a binary one with
   // a 3-byte payload, which has to be framed like the field messages before it.
   ASSERT_TRUE(m_pair.send(all.data(), all.size()));

   MessageReceiverResult result;
   auto first = read(WAIT, &result);
   ASSERT_NE(first, nullptr);
   EXPECT_EQ(first->getId(), 1u);
   // The rest may already be buffered; reading with the channel closed to us must drain it in order.
   uint32_t expectedId = 2;
   // How many messages one read brings is not fixed, so each round asks the buffer first and goes
   // to the socket only when no whole message is left there. Either way the ids must come out as
   // 2, then 3.
   while (expectedId <= 3)
   {
      auto msg = read(0, &result, false);
      if (msg == nullptr)
      {
         // Running out of buffered bytes is the one acceptable reason for getting no message here;
         // another result would mean the stream was misread.
         ASSERT_EQ(result, MSGRECV_WANT_READ);
         msg = read(WAIT, &result);
         ASSERT_NE(msg, nullptr);
      }
      EXPECT_EQ(msg->getId(), expectedId++);
   }
   auto raw = read(WAIT, &result);
   ASSERT_NE(raw, nullptr);
   EXPECT_TRUE(raw->isBinary());
   EXPECT_EQ(raw->getBinaryDataSize(), 3u);
   // Nothing may be left in the buffer after the fourth message, so a read that is kept off the
   // socket has to ask for more.
   EXPECT_EQ(read(0, &result, false), nullptr);
   EXPECT_EQ(result, MSGRECV_WANT_READ);
   // The counter must match the bytes sent exactly, which shows that nothing was counted twice or
   // left out while messages were taken from the buffer.
   EXPECT_EQ(m_receiver->getBytesReceived(), all.size());
}

TEST_F(SocketReceiver, MessageLargerThanBufferGrowsItUpToTheMaximum)
{
   std::wstring text(400, L'a'); // about 420 bytes: above the initial 64, below the maximum 1024
   std::vector<uint8_t> big = Wire(CMD_ADM_MESSAGE, 1, text.c_str());
   std::vector<uint8_t> small = Wire(CMD_ADM_MESSAGE, 2, L"small");
   ASSERT_TRUE(m_pair.send(big.data(), big.size()));
   // Sent right behind the big message, so its first bytes may arrive with the big one's last.
   // They have to survive the buffer's growth for the second read to succeed.
   ASSERT_TRUE(m_pair.send(small.data(), small.size()));
   MessageReceiverResult result;
   auto msg = read(WAIT, &result);
   ASSERT_NE(msg, nullptr);
   EXPECT_EQ(Text(*msg).size(), 255u) << "read into a 256-character buffer";
   msg = read(WAIT, &result);
   ASSERT_NE(msg, nullptr);
   EXPECT_EQ(Text(*msg), L"small");
}

TEST_F(SocketReceiver, OversizedMessageFailsAndStaysFailed)
{
   // Even at one byte a character this is about twice the maximum of 1024.
   std::wstring text(2000, L'a');
   std::vector<uint8_t> big = Wire(CMD_ADM_MESSAGE, 1, text.c_str());
   ASSERT_TRUE(m_pair.send(big.data(), 16)); // the header alone tells the size
   MessageReceiverResult result;
   EXPECT_EQ(read(WAIT, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_MESSAGE_TOO_LARGE);
   // No more bytes have arrived, yet the poll must repeat the error and not answer
   // MSGRECV_WANT_READ: once the size is refused, the receiver has no next message to look for.
   EXPECT_EQ(read(0, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_MESSAGE_TOO_LARGE);
   EXPECT_STREQ(AbstractMessageReceiver::resultToText(result), L"message too large");
}

// Compressed frames are refused until the holder accepts them, and then
// inflate no larger than a message may be.
TEST_F(SocketReceiver, CompressedMessagesOnlyOnceAcceptedAndWithinTheMaximum)
{
   auto compressed = [](size_t length) {
      OVCPMessage msg(CMD_ADM_MESSAGE, 1);
      msg.setField(VID_MESSAGE, std::wstring(length, L'z').c_str());
      std::vector<uint8_t> wire = CompressedWire(msg);
      // Makes sure the frame really went out compressed. A plain frame would be accepted whatever
      // the setting, and the steps below would then test nothing.
      EXPECT_NE(ntohs(reinterpret_cast<OVCP_MESSAGE *>(wire.data())->flags) & MF_COMPRESSED, 0);
      return wire;
   };
   std::vector<uint8_t> fits = compressed(400);      // some 420 bytes inflated, below the maximum 1024
   // A run of one repeated character shrinks to far below 1024 bytes on the wire, so the frame's
   // own size passes. It is the inflated size that must be refused, and that counts as
   // MSGRECV_PROTOCOL_ERROR, not MSGRECV_MESSAGE_TOO_LARGE.
   std::vector<uint8_t> tooLarge = compressed(1200); // some 1220 bytes inflated
   struct Step
   {
      const char *name;
      bool accept;
      // Only borrowed: the vectors above must outlive the steps.
      const std::vector<uint8_t> &wire;
      MessageReceiverResult result;
   };
   // The order matters, since one receiver goes through all the steps. The success after the first
   // refusal shows that a refused compressed frame does not end the connection, and the last step
   // that acceptance can be withdrawn again.
   const Step steps[] = {
       {"not accepted", false, fits, MSGRECV_PROTOCOL_ERROR},
       {"accepted", true, fits, MSGRECV_SUCCESS},
       {"accepted, inflated beyond the maximum", true, tooLarge, MSGRECV_PROTOCOL_ERROR},
       {"no longer accepted", false, fits, MSGRECV_PROTOCOL_ERROR},
   };
   for (const Step &step : steps)
   {
      m_receiver->acceptCompressedMessages(step.accept);
      ASSERT_TRUE(m_pair.send(step.wire.data(), step.wire.size())) << step.name;
      MessageReceiverResult result;
      auto msg = read(WAIT, &result);
      EXPECT_EQ(result, step.result) << step.name;
      EXPECT_EQ(msg != nullptr, step.result == MSGRECV_SUCCESS) << step.name;
   }
}

TEST_F(SocketReceiver, GarbageEndsInAnErrorNotACrash)
{
   struct Case
   {
      const char *name;
      std::vector<uint8_t> bytes;
      MessageReceiverResult expected;
   };
   // The expected result tells which check comes first. The HTTP request has "/ HT" where the size
   // belongs, 0x2F204854: far above 1024 but also off the 8-byte grid, as 0x54 is 84 = 8 * 10 + 4,
   // so it is a protocol error and not a message too large. The huge size is a multiple of 8 and
   // fails on the limit alone.
   const Case cases[] = {
      { "size word zero", { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, MSGRECV_PROTOCOL_ERROR },
      { "size word huge", { 0, 1, 0, 0, 0x7F, 0xFF, 0xFF, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0 }, MSGRECV_MESSAGE_TOO_LARGE },
      { "HTTP request", { 'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n' }, MSGRECV_PROTOCOL_ERROR },
      // Found by fuzzing: an unpadded size left the next message misaligned in the buffer.
      { "size off the 8-byte grid", { 0, 1, 0, 0, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x20, 0, 0, 0, 0, 0x10 }, MSGRECV_PROTOCOL_ERROR },
      { "bad field", { 0, 1, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0xEE, 0, 0, 0 }, MSGRECV_PROTOCOL_ERROR },
   };
   for (const Case &c : cases)
   {
      // Each case gets its own connection and receiver, because an error can stick to a receiver,
      // as the oversize test shows, and would pass for the next case's result.
      LoopbackPair pair;
      ASSERT_TRUE(pair.ok());
      SocketMessageReceiver receiver(pair.server, 64, 1024);
      ASSERT_TRUE(pair.send(c.bytes.data(), c.bytes.size()));
      MessageReceiverResult result;
      OVCPMessage *msg = receiver.readMessage(WAIT, &result);
      EXPECT_EQ(msg, nullptr) << c.name;
      EXPECT_EQ(result, c.expected) << c.name;
      // Normally null, which delete ignores; it matters only when a case wrongly yields a message.
      delete msg;
   }
}

TEST_F(SocketReceiver, ClosedConnection)
{
   std::vector<uint8_t> wire = Wire(CMD_ADM_MESSAGE, 1, L"last words");
   ASSERT_TRUE(m_pair.send(wire.data(), wire.size()));
   // Closed before anything is read. Bytes already sent stay readable on the socket, so the
   // receiver must hand out the message first and report the end only on the next read.
   m_pair.closeClient();
   MessageReceiverResult result;
   auto msg = read(WAIT, &result);
   ASSERT_NE(msg, nullptr) << "what was sent before the close is delivered";
   EXPECT_EQ(read(WAIT, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_CLOSED);
}

TEST_F(SocketReceiver, TimeoutWithoutData)
{
   MessageReceiverResult result;
   // The two ways of getting nothing are kept apart: a wait that runs out gives MSGRECV_TIMEOUT,
   // while a poll with 0 gives MSGRECV_WANT_READ.
   EXPECT_EQ(read(50, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_TIMEOUT);
   EXPECT_EQ(read(0, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_WANT_READ);
}

TEST_F(SocketReceiver, EncryptedSessionDropsBadFramesAndGoesOn)
{
   EVP_PKEY *key = RSAGenerateKey(2048);
   std::shared_ptr<OVCPEncryptionContext> peer, holder;
   OVCPMessage *answer = AnswerKeyRequest(key, &peer);
   ASSERT_NE(answer, nullptr);
   // Given the private key and the peer's answer, the holder derives its own context. The key and
   // the answer are not needed after this and are freed before the receiver is used.
   ASSERT_EQ(SetupEncryptionContext(answer, &holder, nullptr, key, OVCP_VERSION), OVCP_KEY_EXCHANGE_SUCCESS);
   delete answer;
   RSAFree(key);
   m_receiver->setEncryptionContext(holder);

   std::vector<uint8_t> good = EncryptedWire(*peer, L"first");
   std::vector<uint8_t> tampered = EncryptedWire(*peer, L"second");
   // One flipped bit, with the frame's length left as it was. The receiver can thus still find
   // where the next frame starts and has to drop only this one.
   tampered[20] ^= 0x40;
   std::vector<uint8_t> third = EncryptedWire(*peer, L"third");
   // The first frame goes out twice, byte for byte. Its second copy is intact, so it can be
   // refused only because it was seen before; the third frame then shows that the session goes on
   // after both refusals.
   for (const auto *frame : { &good, &tampered, &good, &third })
      ASSERT_TRUE(m_pair.send(frame->data(), frame->size()));

   expectFrames({ { L"first", "first" }, { nullptr, "tampered" }, { nullptr, "replayed" }, { L"third", "third" } });

   // The peer still encrypts properly, but without a context the receiver cannot open the frame
   // and must report the same decryption failure.
   m_receiver->setEncryptionContext(nullptr);
   std::vector<uint8_t> late = EncryptedWire(*peer, L"no context");
   ASSERT_TRUE(m_pair.send(late.data(), late.size()));
   expectFrames({ { nullptr, "frame without a context" } });
}

// The key holder reads the plain session key answer, then switches to
// encryption; from then on a plain message slipped into the stream is refused
// while the encrypted ones around it still arrive.
TEST_F(SocketReceiver, EncryptedSessionRefusesInjectedPlainMessages)
{
   EVP_PKEY *key = RSAGenerateKey(2048);
   std::shared_ptr<OVCPEncryptionContext> peer, holder;
   OVCPMessage *answer = AnswerKeyRequest(key, &peer);
   ASSERT_NE(answer, nullptr);
   OVCP_MESSAGE *rawAnswer = answer->serialize();
   delete answer;
   // The answer travels in plain form while the receiver has no context yet, as the first message
   // of a session being set up.
   ASSERT_TRUE(m_pair.send(rawAnswer, ntohl(rawAnswer->size)));
   MemFree(rawAnswer);

   MessageReceiverResult result;
   auto received = read(WAIT, &result);
   ASSERT_NE(received, nullptr) << m_receiver->resultToText(result);
   ASSERT_EQ(received->getCode(), CMD_SESSION_KEY);
   ASSERT_EQ(SetupEncryptionContext(received.get(), &holder, nullptr, key, OVCP_VERSION), OVCP_KEY_EXCHANGE_SUCCESS);
   RSAFree(key);
   // Must come after the answer has been read. With a context set, the plain answer would itself
   // be refused like the injected messages below.
   m_receiver->setEncryptionContext(holder);

   std::vector<uint8_t> before = EncryptedWire(*peer, L"before");
   std::vector<uint8_t> injected = Wire(CMD_ADM_MESSAGE, 6, L"injected");
   OVCP_MESSAGE *control = CreateOVCPCapsRequest(7, false);
   // The control message is copied as a bare header, with no fields behind it. Both shapes of
   // plain message are tried, since each must be refused.
   std::vector<uint8_t> injectedControl(reinterpret_cast<uint8_t *>(control), reinterpret_cast<uint8_t *>(control) + OVCP_HEADER_SIZE);
   MemFree(control);
   std::vector<uint8_t> after = EncryptedWire(*peer, L"after");
   // The plain frames lie between two encrypted ones, so the last expectation holds only if
   // refusing them disturbs neither the framing nor the state of the encrypted session.
   for (const auto *frame : { &before, &injected, &injectedControl, &after })
      ASSERT_TRUE(m_pair.send(frame->data(), frame->size()));

   expectFrames({ { L"before", "before" }, { nullptr, "plain field message" }, { nullptr, "plain control message" }, { L"after", "after" } });
}

namespace
{
// A message of about 120 KB, long enough to be decoded as it arrives.
std::vector<uint8_t> LongWire(uint32_t id)
{
   OVCPMessage msg(CMD_ADM_MESSAGE, id);
   for (uint32_t i = 0; i < 6000; i++)
   {
      // Each round takes two neighbouring field ids: round 0 uses offsets 0 and 1, round 1 uses 2
      // and 3, up to 11999. No field overwrites another, so the message keeps all 12000.
      msg.setField(VID_LIST_BASE + i * 2, i);
      msg.setField(VID_LIST_BASE + i * 2 + 1, L"element");
   }
   OVCP_MESSAGE *raw = msg.serialize();
   auto p = reinterpret_cast<uint8_t *>(raw);
   std::vector<uint8_t> bytes(p, p + ntohl(raw->size));
   MemFree(raw);
   return bytes;
}

std::shared_ptr<OVCPEncryptionContext> KeyHolderContext()
{
   EVP_PKEY *key = RSAGenerateKey(2048);
   std::shared_ptr<OVCPEncryptionContext> peer, holder;
   OVCPMessage *answer = AnswerKeyRequest(key, &peer);
   // A failed exchange leaves the holder's context empty, and the caller must check for null. The
   // peer's context ends with this function, so the result serves only to switch a receiver to
   // encryption.
   if (answer != nullptr)
      SetupEncryptionContext(answer, &holder, nullptr, key, OVCP_VERSION);
   delete answer;
   RSAFree(key);
   return holder;
}
} // namespace

// A long message sent in parts comes out once whole, as decoding it whole
// makes it; a malformed one, or one the session's encryption overtook, is
// refused then too, never before its last byte.
TEST(SocketReceiverLongMessage, ArrivesInPartsAsItWouldWhole)
{
   std::vector<uint8_t> good = LongWire(1);
   std::vector<uint8_t> malformed = LongWire(2);
   // The damage sits within the last 20 bytes, so all the parts before it decode properly. The
   // error must still be held back until the message is complete.
   malformed[malformed.size() - 20] = OVCP_DT_INETADDR + 3; // the last field's type
   struct Case
   {
      const char *name;
      const std::vector<uint8_t> *wire;
      bool encryptMidway;
      MessageReceiverResult expected;
   };
   const Case cases[] = {
       {"well formed", &good, false, MSGRECV_SUCCESS},
       {"malformed at its end", &malformed, false, MSGRECV_PROTOCOL_ERROR},
       {"session encrypted meanwhile", &good, true, MSGRECV_DECRYPTION_FAILURE},
   };
   // The same bytes decoded in one go are the reference for the message that arrives in parts.
   std::unique_ptr<OVCPMessage> whole(OVCPMessage::deserialize(reinterpret_cast<const OVCP_MESSAGE *>(good.data()), good.size()));
   ASSERT_NE(whole, nullptr);
   for (const Case &c : cases)
   {
      LoopbackPair pair;
      ASSERT_TRUE(pair.ok());
      SocketMessageReceiver receiver(pair.server, 4096, 1 << 20);
      const std::vector<uint8_t> &wire = *c.wire;
      // One more than a multiple of 8 (8 * 875 + 1), so each part ends one byte further along the
      // 8-byte grid and the cuts fall inside fields too.
      const size_t part = 7001;
      MessageReceiverResult result;
      // Stops while at least one byte is still to be sent, so the message cannot complete inside
      // the loop. With a wire of 120000 bytes it sends 17 parts, 119017 bytes, and leaves 983.
      for (size_t sent = 0; sent + part < wire.size(); sent += part)
      {
         ASSERT_TRUE(pair.send(wire.data() + sent, part));
         // Every byte sent is read before the next part goes.
         while (receiver.getBytesReceived() < sent + part)
         {
            ASSERT_EQ(std::unique_ptr<OVCPMessage>(receiver.readMessage(0, &result)), nullptr) << c.name;
            ASSERT_EQ(result, MSGRECV_WANT_READ) << c.name;
         }
         // The first part was accepted as plain text and the context comes in while the rest is
         // outstanding. No byte is ever encrypted here: having a context is enough to make the
         // finished plain message unacceptable.
         if (c.encryptMidway && sent == 0)
         {
            std::shared_ptr<OVCPEncryptionContext> context = KeyHolderContext();
            ASSERT_NE(context, nullptr);
            receiver.setEncryptionContext(context);
         }
      }
      size_t rest = wire.size() % part;
      ASSERT_TRUE(pair.send(wire.data() + wire.size() - rest, rest));
      std::unique_ptr<OVCPMessage> msg(receiver.readMessage(WAIT, &result));
      EXPECT_EQ(result, c.expected) << c.name;
      // Ends the test on a mismatch, so the code below works only on a message that was expected.
      ASSERT_EQ(msg != nullptr, c.expected == MSGRECV_SUCCESS) << c.name;
      if (msg == nullptr)
         continue;
      // Comparing the serialized forms covers the header and all the fields at once, without
      // reading 12000 of them one by one.
      OVCP_MESSAGE *a = msg->serialize();
      OVCP_MESSAGE *b = whole->serialize();
      EXPECT_EQ(memcmp(a, b, ntohl(b->size)), 0) << c.name;
      MemFree(a);
      MemFree(b);
   }
}
