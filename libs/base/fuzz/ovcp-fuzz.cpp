// Fuzz target for everything that reads OVCP bytes from a peer: the message
// parser, the receivers' framing and the decryption of encrypted frames.
//
// The first input byte picks the path; the rest is what the peer sent.
#include "ovcp-codes.h"
#include "ovcp-crypto.h"
#include "ovcp-receiver.h"
#include "ovinetaddr.h"
#include "ovmacaddr.h"
#include "ovuuid.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// What the receiver below allows one message, and the parser a compressed one.
constexpr size_t FUZZ_MAX_MESSAGE_SIZE = 65536;

// Hands the input to the receiver in chunks whose sizes come from the input
// itself, so framing sees every kind of split.
class MemoryReceiver : public AbstractMessageReceiver
{
   const uint8_t *m_data;
   size_t m_size;
   size_t m_pos = 0;
   uint8_t m_chunk;

protected:
   size_t readBytes(uint8_t *buffer, size_t size, uint32_t timeout, MessageReceiverResult *result) override
   {
      if (m_pos == m_size)
      {
         *result = MSGRECV_CLOSED;
         return 0;
      }
      size_t n = std::min({ size, m_size - m_pos, static_cast<size_t>(m_chunk % 64 + 1) });
      memcpy(buffer, m_data + m_pos, n);
      m_pos += n;
      m_chunk = static_cast<uint8_t>(m_chunk * 31 + 7);
      return n;
   }

public:
   MemoryReceiver(const uint8_t *data, size_t size, uint8_t chunk)
       : AbstractMessageReceiver(64, FUZZ_MAX_MESSAGE_SIZE), m_data(data), m_size(size), m_chunk(chunk)
   {
      acceptCompressedMessages(true);
   }
};

// Reads every field in every form, as a careless handler might.
void ReadAllFields(const OVCPMessage &msg)
{
   for (uint32_t id = 0; id < 64; id++)
   {
      (void)msg.getFieldAsInt16(id);
      (void)msg.getFieldAsUInt32(id);
      (void)msg.getFieldAsInt64(id);
      (void)msg.getFieldAsDouble(id);
      MemFree(msg.getFieldAsString(id));
      MemFree(msg.getFieldAsUtf8String(id));
      wchar_t wbuf[8];
      char buf[8];
      msg.getFieldAsString(id, wbuf, countof(wbuf));
      msg.getFieldAsUtf8String(id, buf, sizeof(buf));
      uint8_t bytes[20];
      msg.getFieldAsBinary(id, bytes, sizeof(bytes));
      uint32_t words[4];
      msg.getFieldAsInt32Array(id, countof(words), words);
      (void)msg.getFieldAsInetAddress(id);
      (void)msg.getFieldAsMacAddress(id);
      (void)msg.getFieldAsGUID(id);
   }
}

// A parsed message must serialize to something that parses to the same bytes.
void CheckReencoding(const OVCPMessage &msg)
{
   OVCP_MESSAGE *first = msg.serialize(true);
   if (first == nullptr)
      abort();
   std::unique_ptr<OVCPMessage> again(OVCPMessage::deserialize(first, ntohl(first->size), OVCP_VERSION, UINT32_MAX));
   if (again == nullptr)
      abort();
   OVCP_MESSAGE *a = msg.serialize(false);
   OVCP_MESSAGE *b = again->serialize(false);
   if (a->size != b->size || memcmp(a, b, ntohl(a->size)) != 0)
      abort();
   MemFree(a);
   MemFree(b);
   MemFree(first);
}

void FuzzParser(const uint8_t *data, size_t size)
{
   std::vector<uint8_t> copy(data, data + size); // exact size, so ASan sees any over-read
   std::unique_ptr<OVCPMessage> msg(
       OVCPMessage::deserialize(reinterpret_cast<const OVCP_MESSAGE *>(copy.data()), copy.size(), OVCP_VERSION, FUZZ_MAX_MESSAGE_SIZE));
   if (msg == nullptr)
      return;
   ReadAllFields(*msg);
   CheckReencoding(*msg);
}

void FuzzReceiver(const uint8_t *data, size_t size, uint8_t chunk)
{
   MemoryReceiver receiver(data, size, chunk);
   for (int i = 0; i < 64; i++)
   {
      MessageReceiverResult result;
      std::unique_ptr<OVCPMessage> msg(receiver.readMessage(0, &result, (i % 3) != 2));
      if (msg != nullptr)
         ReadAllFields(*msg);
      else if (result != MSGRECV_WANT_READ && result != MSGRECV_DECRYPTION_FAILURE && result != MSGRECV_PROTOCOL_ERROR)
         break;
   }
}

void FuzzDecryption(const uint8_t *data, size_t size)
{
   static const uint8_t key[OVCP_SESSION_KEY_LENGTH] = { 1, 2, 3 };
   for (int cipher : { OVCP_CIPHER_AES_256_GCM, OVCP_CIPHER_CHACHA20_POLY1305 })
   {
      auto context = OVCPEncryptionContext::create(cipher, key, sizeof(key), true);
      std::vector<uint8_t> copy(data, data + size);
      OVCP_MESSAGE *plain = context->decryptMessage(reinterpret_cast<const OVCP_ENCRYPTED_MESSAGE *>(copy.data()), copy.size());
      MemFree(plain);
   }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   uint8_t selector = data[0];
   data++;
   size--;
   switch (selector % 3)
   {
      case 0:
         FuzzParser(data, size);
         break;
      case 1:
         FuzzReceiver(data, size, selector);
         break;
      default:
         FuzzDecryption(data, size);
         break;
   }
   return 0;
}
