// Building, signing and checking RADIUS packets.
#include "radius-packet.h"

#include <ovrandom.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

// Builds a request in a fixed buffer and decides whether a reply may be believed. The constructor
// writes the header and a zeroed Message-Authenticator, the add methods append behind it, and seal
// fills in length and signature at the end. CheckRadiusReply goes from sizes to the Response
// Authenticator to Message-Authenticator, and both digests mix the shared secret with the
// authenticator of the request, which ties a reply to it.
static const size_t MAX_ATTRIBUTES_END = 4079;
// 20 bytes of header and the attribute's type and length bytes put the value at offset 22. This
// holds only while the constructor adds the attribute before any other.
static const size_t MESSAGE_AUTHENTICATOR_OFFSET = RADIUS_HEADER_SIZE + 2;

RadiusRequest::RadiusRequest(uint8_t code) : m_length(RADIUS_HEADER_SIZE), m_full(false)
{
   memset(m_data, 0, sizeof(m_data));
   m_data[0] = code;
   GenerateRandomBytes(m_data + 1, 1);
   GenerateRandomBytes(m_data + 4, 16);
   // Reserves bytes 20 to 37 of the packet. The value has to stay zero until seal, because the
   // HMAC is defined over zeros in its place.
   uint8_t zeros[16] = {};
   addAttribute(RADIUS_ATTR_MESSAGE_AUTHENTICATOR, zeros, sizeof(zeros));
}

void RadiusRequest::addAttribute(uint8_t type, const void *value, size_t length)
{
   if (length > 253)
      length = 253;
   // With m_length at 4000, a 77-byte value ends at exactly 4079 and fits; 78 bytes would set
   // m_full.
   if (m_full || (m_length + 2 + length > MAX_ATTRIBUTES_END))
   {
      m_full = true;
      return;
   }
   m_data[m_length] = type;
   // The length byte counts itself and the type byte, so the longest value of 253 bytes gives 255.
   m_data[m_length + 1] = static_cast<uint8_t>(length + 2);
   memcpy(m_data + m_length + 2, value, length);
   m_length += length + 2;
}

void RadiusRequest::addText(uint8_t type, const char *text)
{
   addAttribute(type, text, strlen(text));
}

void RadiusRequest::addInteger(uint8_t type, uint32_t value)
{
   // High byte first whatever the host's order: 8 becomes 0, 0, 0, 8.
   uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value)};
   addAttribute(type, bytes, sizeof(bytes));
}

void RadiusRequest::addVendorAttribute(uint8_t vendorType, const void *value, size_t length)
{
   uint8_t wrapped[255];
   if (length > sizeof(wrapped) - 6)
      length = sizeof(wrapped) - 6;
   // The vendor id takes four bytes, high byte first: 311 is 0x0137, so they are 0, 0, 0x01 and
   // 0x37.
   wrapped[0] = 0;
   wrapped[1] = 0;
   wrapped[2] = RADIUS_VENDOR_MICROSOFT >> 8;
   wrapped[3] = RADIUS_VENDOR_MICROSOFT & 0xFF;
   wrapped[4] = vendorType;
   // Two lengths nest. A 50-byte response gives 52 here, 56 bytes handed to addAttribute and 58 in
   // the outer length byte.
   wrapped[5] = static_cast<uint8_t>(length + 2);
   memcpy(wrapped + 6, value, length);
   addAttribute(RADIUS_ATTR_VENDOR_SPECIFIC, wrapped, length + 6);
}

static void PutLength(uint8_t *packet, size_t length)
{
   packet[2] = static_cast<uint8_t>(length >> 8);
   packet[3] = static_cast<uint8_t>(length);
}

static void MessageAuthenticator(const uint8_t *packet, size_t length, const char *secret, uint8_t digest[16])
{
   unsigned int digestLength = 16;
   HMAC(EVP_md5(), secret, static_cast<int>(strlen(secret)), packet, length, digest, &digestLength);
}

void RadiusRequest::seal(const char *secret)
{
   // Length is among the signed bytes, so it must be in place before the HMAC is computed.
   PutLength(m_data, m_length);
   MessageAuthenticator(m_data, m_length, secret, m_data + MESSAGE_AUTHENTICATOR_OFFSET);
}

size_t RadiusLengthField(const uint8_t *reply, size_t length)
{
   return (length >= 4) ? (static_cast<size_t>(reply[2]) << 8) | reply[3] : 0;
}

// Repeats the server's MD5: the first 4 bytes of the reply, the request's authenticator, the
// attributes, then the secret. A digest step that fails leaves computed false, and the reply is
// refused.
static bool ResponseAuthenticatorMatches(const uint8_t *reply, size_t length, const uint8_t *requestAuthenticator, const char *secret)
{
   uint8_t expected[16];
   EVP_MD_CTX *ctx = EVP_MD_CTX_new();
   bool computed = (ctx != nullptr) && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) && EVP_DigestUpdate(ctx, reply, 4) &&
                   EVP_DigestUpdate(ctx, requestAuthenticator, 16) &&
                   EVP_DigestUpdate(ctx, reply + RADIUS_HEADER_SIZE, length - RADIUS_HEADER_SIZE) &&
                   EVP_DigestUpdate(ctx, secret, strlen(secret)) && EVP_DigestFinal_ex(ctx, expected, nullptr);
   EVP_MD_CTX_free(ctx);
   return computed && (CRYPTO_memcmp(expected, reply + 4, 16) == 0);
}

// The reply's Message-Authenticator is the HMAC of the reply with the
// request's authenticator in its own place and itself zeroed.
static bool MessageAuthenticatorMatches(const uint8_t *reply, size_t length, size_t valueOffset, const uint8_t *requestAuthenticator,
                                        const char *secret)
{
   // Works on a copy because the received value is still needed for the comparison. length must
   // not exceed RADIUS_MAX_PACKET, which the limit given to recvfrom ensures.
   uint8_t copy[RADIUS_MAX_PACKET];
   memcpy(copy, reply, length);
   memcpy(copy + 4, requestAuthenticator, 16);
   memset(copy + valueOffset, 0, 16);
   uint8_t expected[16];
   MessageAuthenticator(copy, length, secret, expected);
   return CRYPTO_memcmp(expected, reply + valueOffset, 16) == 0;
}

// Offset of the 16-byte value of the first Message-Authenticator, or 0 when
// the reply has none of that size.
static size_t FindMessageAuthenticator(const uint8_t *reply, size_t length)
{
   size_t found = 0;
   const uint8_t *attributes = reply + RADIUS_HEADER_SIZE;
   ForEachRadiusAttribute(attributes, length - RADIUS_HEADER_SIZE, [&](uint8_t type, const uint8_t *value, size_t valueLength) {
      // The visitor cannot stop the walk, so testing found is what keeps the first match. 0 is
      // free to mean none, since values start at offset 22 or later.
      if ((found == 0) && (type == RADIUS_ATTR_MESSAGE_AUTHENTICATOR) && (valueLength == 16))
         found = static_cast<size_t>(value - reply);
   });
   return found;
}

RadiusReplyCheck CheckRadiusReply(const uint8_t *reply, size_t length, const RadiusRequest &request, const char *secret,
                                  bool requireMessageAuthenticator)
{
   // Has to come first, as the later steps read the authenticator and subtract the header size. A
   // datagram longer than its Length field is refused as well.
   if ((length < RADIUS_HEADER_SIZE) || (RadiusLengthField(reply, length) != length))
      return RADIUS_REPLY_BAD_LENGTH;
   if (!ResponseAuthenticatorMatches(reply, length, request.authenticator(), secret))
      return RADIUS_REPLY_BAD_DIGEST;
   size_t offset = FindMessageAuthenticator(reply, length);
   if (offset == 0)
      return requireMessageAuthenticator ? RADIUS_REPLY_NO_MESSAGE_AUTHENTICATOR : RADIUS_REPLY_VALID;
   return MessageAuthenticatorMatches(reply, length, offset, request.authenticator(), secret) ? RADIUS_REPLY_VALID
                                                                                            : RADIUS_REPLY_BAD_MESSAGE_AUTHENTICATOR;
}

const uint8_t *FindMicrosoftAttribute(const uint8_t *attributes, size_t length, uint8_t vendorType, size_t *valueLength)
{
   const uint8_t *found = nullptr;
   ForEachRadiusAttribute(attributes, length, [&](uint8_t type, const uint8_t *value, size_t size) {
      if ((found != nullptr) || (type != RADIUS_ATTR_VENDOR_SPECIFIC) || (size < 8))
         return;
      uint32_t vendor = (static_cast<uint32_t>(value[0]) << 24) | (value[1] << 16) | (value[2] << 8) | value[3];
      // value[5] counts the inner type and length bytes but not the 4-byte vendor id. A 43-byte
      // MS-CHAP2-Success has 45 here and a size of 49, so 45 <= 45 passes.
      if ((vendor == RADIUS_VENDOR_MICROSOFT) && (value[4] == vendorType) && (value[5] >= 2) && (value[5] <= size - 4))
      {
         found = value + 6;
         *valueLength = value[5] - 2u;
      }
   });
   return found;
}
