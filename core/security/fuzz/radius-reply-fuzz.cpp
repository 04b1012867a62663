// Feeds arbitrary RADIUS replies to the client's checks and attribute
// readers. The first byte picks whether Message-Authenticator is required;
// the rest is checked as it came, then signed as the server would sign it
// (Length and Response Authenticator set for the request), which the check
// must then accept unless the reply carries a Message-Authenticator of its
// own. What the attributes give stays within the room for it.
#include "radius-exchange.h"
#include "radius-packet.h"

#include <ovcore-security-radius.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

namespace
{
const char SECRET[] = "fuzz-secret";

void Sign(uint8_t *reply, size_t length, const RadiusRequest &request)
{
   reply[1] = request.identifier();
   reply[2] = static_cast<uint8_t>(length >> 8);
   reply[3] = static_cast<uint8_t>(length);
   memcpy(reply + 4, request.authenticator(), 16);
   unsigned int digestLength = 16;
   uint8_t digest[EVP_MAX_MD_SIZE];
   EVP_MD_CTX *ctx = EVP_MD_CTX_new();
   EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
   EVP_DigestUpdate(ctx, reply, length);
   EVP_DigestUpdate(ctx, SECRET, strlen(SECRET));
   EVP_DigestFinal_ex(ctx, digest, &digestLength);
   EVP_MD_CTX_free(ctx);
   memcpy(reply + 4, digest, 16);
}

bool HasMessageAuthenticator(const uint8_t *attributes, size_t length)
{
   bool found = false;
   ForEachRadiusAttribute(attributes, length, [&](uint8_t type, const uint8_t *, size_t valueLength) {
      found = found || ((type == RADIUS_ATTR_MESSAGE_AUTHENTICATOR) && (valueLength == 16));
   });
   return found;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if ((size < 1) || (size > RADIUS_MAX_PACKET + 1))
      return 0;
   bool requireMessageAuthenticator = (data[0] & 1) != 0;
   const uint8_t *reply = data + 1;
   size_t length = size - 1;

   RadiusRequest request(RADIUS_ACCESS_REQUEST);
   request.addText(RADIUS_ATTR_USER_NAME, "fuzz");
   request.seal(SECRET);
   CheckRadiusReply(reply, length, request, SECRET, requireMessageAuthenticator);
   if (length < RADIUS_HEADER_SIZE)
      return 0;

   uint8_t signedReply[RADIUS_MAX_PACKET];
   memcpy(signedReply, reply, length);
   Sign(signedReply, length, request);
   const uint8_t *attributes = signedReply + RADIUS_HEADER_SIZE;
   size_t attributesLength = length - RADIUS_HEADER_SIZE;
   RadiusReplyCheck check = CheckRadiusReply(signedReply, length, request, SECRET, requireMessageAuthenticator);
   bool expectValid = !HasMessageAuthenticator(attributes, attributesLength) && !requireMessageAuthenticator;
   if (expectValid && (check != RADIUS_REPLY_VALID))
      abort();

   RADIUSChallengeData challenge;
   memset(&challenge, 0x55, sizeof(challenge));
   challenge.stateLength = 0;
   challenge.replyMessage[0] = 0;
   ParseRadiusChallengeAttributes(attributes, attributesLength, &challenge);
   if ((challenge.stateLength > sizeof(challenge.state)) || (memchr(challenge.replyMessage, 0, sizeof(challenge.replyMessage)) == nullptr))
      abort();

   size_t valueLength = 0;
   const uint8_t *value = FindMicrosoftAttribute(attributes, attributesLength, MS_CHAP2_SUCCESS, &valueLength);
   if ((value != nullptr) && ((value < attributes) || (value + valueLength > attributes + attributesLength)))
      abort();
   return 0;
}
