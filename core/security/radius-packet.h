// RADIUS packets as the client builds and reads them (RFC 2865, section 3):
// a request built attribute by attribute in a fixed buffer, signed with
// Message-Authenticator (RFC 3579, section 3.2), and the checks of a reply.
//
// Not thread-safe: one packet per exchange.
#pragma once

#include <cstddef>
#include <cstdint>

#define RADIUS_ACCESS_REQUEST 1
#define RADIUS_ACCESS_ACCEPT 2
#define RADIUS_ACCESS_REJECT 3
#define RADIUS_ACCESS_CHALLENGE 11

#define RADIUS_ATTR_USER_NAME 1
#define RADIUS_ATTR_USER_PASSWORD 2
#define RADIUS_ATTR_CHAP_PASSWORD 3
#define RADIUS_ATTR_SERVICE_TYPE 6
#define RADIUS_ATTR_REPLY_MESSAGE 18
#define RADIUS_ATTR_STATE 24
#define RADIUS_ATTR_VENDOR_SPECIFIC 26
#define RADIUS_ATTR_NAS_IDENTIFIER 32
#define RADIUS_ATTR_CHAP_CHALLENGE 60
#define RADIUS_ATTR_MESSAGE_AUTHENTICATOR 80

#define RADIUS_VENDOR_MICROSOFT 311
#define MS_CHAP_RESPONSE 1
#define MS_CHAP_CHALLENGE 11
#define MS_CHAP2_RESPONSE 25
#define MS_CHAP2_SUCCESS 26

#define RADIUS_HEADER_SIZE 20
#define RADIUS_MAX_PACKET 4096

class RadiusRequest
{
 public:
   // A fresh random Identifier and Request Authenticator; Message-Authenticator
   // goes first, so that no attribute can crowd it out.
   explicit RadiusRequest(uint8_t code);

   // Cut to 253 bytes. Once one attribute did not fit into 4079 bytes, no
   // later one is added either.
   void addAttribute(uint8_t type, const void *value, size_t length);
   void addText(uint8_t type, const char *text);
   void addInteger(uint8_t type, uint32_t value);
   // A Microsoft attribute inside Vendor-Specific (RFC 2548).
   void addVendorAttribute(uint8_t vendorType, const void *value, size_t length);

   // Sets Length and Message-Authenticator; call once, after the last attribute.
   void seal(const char *secret);

   const uint8_t *data() const { return m_data; }
   size_t length() const { return m_length; }
   uint8_t identifier() const { return m_data[1]; }
   const uint8_t *authenticator() const { return m_data + 4; }

 private:
   uint8_t m_data[RADIUS_MAX_PACKET];
   size_t m_length;
   bool m_full;
};

// Why a reply is refused, or RADIUS_REPLY_VALID.
enum RadiusReplyCheck
{
   RADIUS_REPLY_VALID,
   RADIUS_REPLY_BAD_LENGTH,
   RADIUS_REPLY_BAD_DIGEST,
   RADIUS_REPLY_BAD_MESSAGE_AUTHENTICATOR,
   RADIUS_REPLY_NO_MESSAGE_AUTHENTICATOR
};

// The reply's Length field; 0 when fewer than 4 bytes arrived.
size_t RadiusLengthField(const uint8_t *reply, size_t length);

// Checks Length, the Response Authenticator and, where the reply has one or
// requireMessageAuthenticator is set, Message-Authenticator.
RadiusReplyCheck CheckRadiusReply(const uint8_t *reply, size_t length, const RadiusRequest &request, const char *secret,
                                  bool requireMessageAuthenticator);

// Walks attributes while at least 2 bytes remain; stops at one shorter than
// 2 bytes or one that runs past the end. The visitor gets type, value and
// value length.
template <typename Visitor> void ForEachRadiusAttribute(const uint8_t *attributes, size_t length, Visitor visit)
{
   size_t offset = 0;
   while (length - offset >= 2)
   {
      size_t attributeLength = attributes[offset + 1];
      if ((attributeLength < 2) || (attributeLength > length - offset))
         return;
      visit(attributes[offset], attributes + offset + 2, attributeLength - 2);
      offset += attributeLength;
   }
}

// The value of the first Microsoft vendor attribute of the given type in a
// reply's attributes, or null.
const uint8_t *FindMicrosoftAttribute(const uint8_t *attributes, size_t length, uint8_t vendorType, size_t *valueLength);
