// One Access-Request to one server: the request with its credential attributes, the sends and
// waits, and the checks and classification of the reply.
#include "radius-exchange.h"
#include "radius-credentials.h"
#include "radius-packet.h"

#include "ovcore-kernel-configvars.h"

#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovrandom.h>
#include <ovsocket.h>
#include <ovthread.h>

#include <openssl/crypto.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Runs one authentication attempt against the primary or the secondary server, from configuration
// to a single result code. DoRadiusAuth reads the settings, builds the request, adds the
// credentials of the configured method and seals it. Exchange then sends it and passes the reply
// through two gates: the first ties the reply to this request, the second turns its packet code
// into a result. For MS-CHAPv2 an MsChapV2Proof carries values from building the request to
// judging the reply. Settings, request and proof live on the stack of one call; only the warning
// flags are state that outlasts it.
#define DEBUG_TAG L"radius"

// The shipped default; a server that still uses it shares a secret anyone can read.
static const char DEFAULT_SECRET[] = "kelpud";

// A snapshot of the configuration for one attempt. Server, secret and port belong to the chosen
// server, the other fields are common to both. Wiping the secret in the destructor covers every
// early return of DoRadiusAuth.
struct RadiusSettings
{
   char server[256];
   char secret[256];
   uint16_t port;
   // Total number of sends, the first included: 5 means one send and up to four repeats. With 0 or
   // less nothing is sent and the attempt ends as a timeout.
   int numRetries;
   // The wait after each send, so 5 sends of 3 seconds can hold the caller for about 15 seconds.
   uint32_t timeoutSeconds;
   char method[16];
   // 0 leaves the Service-Type attribute out of the request.
   uint32_t serviceType;
   char nasIdentifier[128];
   bool requireMessageAuthenticator;
   ~RadiusSettings() { OPENSSL_cleanse(secret, sizeof(secret)); }
};

// A server name that is not configured reads as "none", the value on which DoRadiusAuth skips the
// server, so an unused secondary needs no switch of its own.
static void ReadRadiusSettings(bool useSecondary, RadiusSettings *s)
{
   ConfigReadStrA(useSecondary ? L"RADIUS.SecondaryServer" : L"RADIUS.Server", s->server, sizeof(s->server), "none");
   ConfigReadStrA(useSecondary ? L"RADIUS.SecondarySecret" : L"RADIUS.Secret", s->secret, sizeof(s->secret), DEFAULT_SECRET);
   s->port = static_cast<uint16_t>(ConfigReadInt(useSecondary ? L"RADIUS.SecondaryPort" : L"RADIUS.Port", 1645));
   s->numRetries = ConfigReadInt(L"RADIUS.NumRetries", 5);
   s->timeoutSeconds = ConfigReadULong(L"RADIUS.Timeout", 3);
   ConfigReadStrA(L"RADIUS.AuthMethod", s->method, sizeof(s->method), "PAP");
   s->serviceType = ConfigReadULong(L"RADIUS.ServiceType", 8);
   ConfigReadStrA(L"RADIUS.NASIdentifier", s->nasIdentifier, sizeof(s->nasIdentifier), "");
   s->requireMessageAuthenticator = ConfigReadBoolean(L"RADIUS.RequireMessageAuthenticator", false);
}

static void WarnOnceOfDefaultSecret(bool useSecondary, const RadiusSettings &s)
{
   static std::atomic<bool> s_warned[2];
   // The comparison comes first, so the flag is set only when a warning is really written.
   // exchange returns the old value, so of several threads arriving together just one logs.
   if ((strcmp(s.secret, DEFAULT_SECRET) == 0) && !s_warned[useSecondary ? 1 : 0].exchange(true))
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                      L"%ls RADIUS server %hs uses the built-in shared secret; set %ls to a secret of your own",
                      useSecondary ? L"Secondary" : L"Primary", s.server, useSecondary ? L"RADIUS.SecondarySecret" : L"RADIUS.Secret");
}

// Draws again on 255, so the result is 0 to 254. It numbers the CHAP and MS-CHAP responses and is
// separate from the packet's Identifier, which the RadiusRequest constructor sets.
static uint8_t RandomIdent()
{
   uint8_t ident;
   do
      GenerateRandomBytes(&ident, 1);
   while (ident == 255);
   return ident;
}

// What the MS-CHAPv2 request committed to, so that the server's
// MS-CHAP2-Success can be checked against it.
struct MsChapV2Proof
{
   // Set last, once the fields below are filled. It stays false for the other methods, and
   // ClassifyReply then asks for no MS-CHAP2-Success.
   bool used = false;
   uint8_t passwordHash[16];
   uint8_t ntResponse[24];
   uint8_t peerChallenge[16];
   uint8_t authenticatorChallenge[16];
   ~MsChapV2Proof() { OPENSSL_cleanse(passwordHash, sizeof(passwordHash)); }
};

// The hiding depends on the request's authenticator, which is fixed at construction and travels in
// the header, so the server can undo it. A 20-character ASCII password gives 32 bytes, two whole
// blocks.
static void AddPap(RadiusRequest &request, const char *password, const char *secret)
{
   uint8_t hidden[RADIUS_MAX_HIDDEN_PASSWORD];
   size_t length = HideRadiusPassword(password, secret, request.authenticator(), hidden);
   request.addAttribute(RADIUS_ATTR_USER_PASSWORD, hidden, length);
}

static void AddChap(RadiusRequest &request, const char *password)
{
   // The challenge travels in an attribute of its own, so it need not equal the request's
   // authenticator.
   uint8_t challenge[16];
   GenerateRandomBytes(challenge, sizeof(challenge));
   // The identifier in byte 0, the 16-byte digest behind it. The server hashes the identifier it
   // receives, so the byte sent must be the one given to ChapResponse.
   uint8_t chapPassword[17];
   chapPassword[0] = RandomIdent();
   ChapResponse(chapPassword[0], password, challenge, chapPassword + 1);
   request.addAttribute(RADIUS_ATTR_CHAP_CHALLENGE, challenge, sizeof(challenge));
   request.addAttribute(RADIUS_ATTR_CHAP_PASSWORD, chapPassword, sizeof(chapPassword));
}

static bool AddMsChapV1(RadiusRequest &request, const char *password)
{
   uint8_t challenge[8];
   GenerateRandomBytes(challenge, sizeof(challenge));
   uint8_t hash[16];
   // Byte 0 is the identifier, byte 1 the flags, bytes 2 to 25 the LAN Manager response and bytes
   // 26 to 49 the NT response. The LAN Manager part stays zero, and flag 1 tells the server to use
   // the NT part.
   uint8_t response[50] = {};
   response[0] = RandomIdent();
   response[1] = 1;
   bool success = NtPasswordHash(password, hash) && NtChallengeResponse(challenge, hash, response + 26);
   OPENSSL_cleanse(hash, sizeof(hash));
   // Both attributes are added even when a hash step failed. The false result makes DoRadiusAuth
   // return before anything is sent, so a half-filled response does not leave the process.
   request.addVendorAttribute(MS_CHAP_CHALLENGE, challenge, sizeof(challenge));
   request.addVendorAttribute(MS_CHAP_RESPONSE, response, sizeof(response));
   return success;
}

static bool AddMsChapV2(RadiusRequest &request, const char *login, const char *password, MsChapV2Proof *proof)
{
   // The challenges go into the proof rather than into local arrays, because
   // MsChapV2SuccessMatches needs the same values again when the reply arrives.
   GenerateRandomBytes(proof->authenticatorChallenge, 16);
   GenerateRandomBytes(proof->peerChallenge, 16);
   uint8_t challengeHash[8];
   // Two 16-byte challenges and the login shrink to the 8 bytes that DES encrypts. The login must
   // be the same text here and in the check of the reply.
   MsChapV2ChallengeHash(proof->peerChallenge, proof->authenticatorChallenge, login, challengeHash);
   if (!NtPasswordHash(password, proof->passwordHash) || !NtChallengeResponse(challengeHash, proof->passwordHash, proof->ntResponse))
      return false;
   // Byte 0 is the identifier, byte 1 the flags (0), bytes 2 to 17 the peer challenge, bytes 18 to
   // 25 reserved zeros and bytes 26 to 49 the NT response.
   uint8_t response[50] = {};
   response[0] = RandomIdent();
   memcpy(response + 2, proof->peerChallenge, 16);
   memcpy(response + 26, proof->ntResponse, 24);
   request.addVendorAttribute(MS_CHAP_CHALLENGE, proof->authenticatorChallenge, 16);
   request.addVendorAttribute(MS_CHAP2_RESPONSE, response, sizeof(response));
   proof->used = true;
   return true;
}

// An Access-Accept of MS-CHAPv2 proves that the server knew the password
// too: its MS-CHAP2-Success must carry the authenticator response of our
// request (RFC 2759, section 8.7).
static bool MsChapV2SuccessMatches(const uint8_t *attributes, size_t length, const char *login, const MsChapV2Proof &proof)
{
   size_t valueLength = 0;
   const uint8_t *value = FindMicrosoftAttribute(attributes, length, MS_CHAP2_SUCCESS, &valueLength);
   char expected[43];
   // An identifier byte, "S=" and 40 digits make 43 bytes at least. Message text that follows them
   // is not looked at.
   if ((value == nullptr) || (valueLength < 43) ||
       !MsChapV2AuthenticatorResponse(proof.passwordHash, proof.ntResponse, proof.peerChallenge, proof.authenticatorChallenge, login,
                                      expected))
      return false;
   // Steps over the identifier byte and compares in constant time. The match is byte by byte, so
   // lower-case digits are refused.
   return CRYPTO_memcmp(value + 1, expected, 42) == 0;
}

// Keeps an unknown method name apart from a crypto library without MD4 or DES. Both end as
// RADIUS_RESULT_BAD_METHOD but are logged differently.
enum class CredentialOutcome
{
   ADDED,
   UNKNOWN_METHOD,
   NO_CRYPTO
};

// Method names match in any case. The PAP and CHAP helpers report no failure, so they run on to
// the ADDED at the end; only MS-CHAPv2 touches proof.
static CredentialOutcome AddCredentials(RadiusRequest &request, const char *method, const char *login, const char *password,
                                        const char *secret, MsChapV2Proof *proof)
{
   if (!strcasecmp(method, "PAP"))
      AddPap(request, password, secret);
   else if (!strcasecmp(method, "CHAP"))
      AddChap(request, password);
   else if (!strcasecmp(method, "MS-CHAPv1"))
      return AddMsChapV1(request, password) ? CredentialOutcome::ADDED : CredentialOutcome::NO_CRYPTO;
   else if (!strcasecmp(method, "MS-CHAPv2"))
      return AddMsChapV2(request, login, password, proof) ? CredentialOutcome::ADDED : CredentialOutcome::NO_CRYPTO;
   else
      return CredentialOutcome::UNKNOWN_METHOD;
   return CredentialOutcome::ADDED;
}

// Writes only the fields whose attribute is present. A challenge without Reply-Message or State
// leaves replyMessage or stateLength as the caller had it, so the structure has to be zeroed
// beforehand.
void ParseRadiusChallengeAttributes(const uint8_t *attributes, size_t length, RADIUSChallengeData *challenge)
{
   // The first text overwrites whatever the buffer held; later ones are appended.
   bool firstMessage = true;
   ForEachRadiusAttribute(attributes, length, [&](uint8_t type, const uint8_t *value, size_t valueLength) {
      if (valueLength == 0)
         return;
      if (type == RADIUS_ATTR_REPLY_MESSAGE)
      {
         // The terminator goes on even when the newline takes the last room.
         size_t used = firstMessage ? 0 : strlen(challenge->replyMessage);
         if (!firstMessage && (used < sizeof(challenge->replyMessage) - 1))
            challenge->replyMessage[used++] = '\n';
         // used is at most the buffer size minus 1, so this cannot wrap below zero. In a 1024-byte
         // buffer holding 1022 characters, the newline takes index 1022, room becomes 0, nothing
         // is copied and the terminator lands on index 1023.
         size_t room = sizeof(challenge->replyMessage) - 1 - used;
         size_t copied = (valueLength < room) ? valueLength : room;
         memcpy(challenge->replyMessage + used, value, copied);
         challenge->replyMessage[used + copied] = 0;
         firstMessage = false;
      }
      else if (type == RADIUS_ATTR_STATE)
      {
         // A later State replaces an earlier one together with its length. Empty values were
         // skipped above, so the length stored is at least 1.
         memcpy(challenge->state, value, valueLength);
         challenge->stateLength = valueLength;
      }
   });
}

// The resolved server, or an invalid address when it is not a usable unicast one.
static InetAddress ResolveRadiusServer(const char *server)
{
   InetAddress address = InetAddress::resolveHostName(server);
   // DoRadiusAuth turns the invalid address into RADIUS_RESULT_NO_ADDRESS, which lets
   // AuthWithFailover try the other server.
   return address.isValidUnicast() ? address : InetAddress();
}

// Sends up to numRetries times and waits for a datagram from the server's
// address and port carrying the request's Identifier; others are strays.
// Returns the reply's length, 0 for an empty datagram, -1 when none came.
static ssize_t SendAndReceive(SOCKET s, const RadiusRequest &request, const InetAddress &address, const RadiusSettings &settings,
                              uint8_t *reply, InetAddress *sender)
{
   SockAddrBuffer serverAddress;
   struct sockaddr *sa = address.fillSockAddr(&serverAddress, settings.port);
   // The buffer can hold either address family, so the length given to sendto has to follow the
   // one in use.
   socklen_t serverLength = (address.getFamily() == AF_INET6) ? sizeof(struct sockaddr_in6) : sizeof(struct sockaddr_in);
   for (int attempt = 0; attempt < settings.numRetries; attempt++)
   {
      if (attempt > 0)
         ovlog_debug_tag(DEBUG_TAG, 5, L"Re-sending RADIUS request");
      // Each attempt sends the same sealed bytes. Identifier and Request Authenticator therefore
      // stay the same, and a late answer to an earlier send still matches.
      sendto(s, request.data(), request.length(), 0, sa, serverLength);
      if (!SocketCanRead(s, settings.timeoutSeconds * 1000))
      {
         ovlog_debug_tag(DEBUG_TAG, 5, L"Timeout waiting for RADIUS server response");
         continue;
      }
      SockAddrBuffer from;
      socklen_t fromLength = sizeof(from);
      ssize_t received = recvfrom(s, reply, RADIUS_MAX_PACKET, 0, reinterpret_cast<struct sockaddr *>(&from), &fromLength);
      InetAddress source = (received >= 0) ? InetAddress::createFromSockaddr(reinterpret_cast<struct sockaddr *>(&from)) : InetAddress();
      // The port lies at the same offset in sockaddr_in and sockaddr_in6, so this cast serves both
      // families.
      uint16_t sourcePort = (received >= 0) ? ntohs(reinterpret_cast<struct sockaddr_in *>(&from)->sin_port) : 0;
      bool fromServer = (received >= 0) && source.equals(address) && (sourcePort == settings.port);
      // The Identifier is byte 1, so it is compared only when 2 bytes or more arrived. Shorter
      // datagrams from the server go back to Exchange, where 0 bytes count as a timeout and 1 byte
      // fails the length check.
      if (fromServer && ((received < 2) || (reply[1] == request.identifier())))
      {
         *sender = source;
         return received;
      }
      ovlog_debug_tag(DEBUG_TAG, 5, L"Ignoring RADIUS datagram that is not the server's reply to this request");
      ThreadSleep(1);
   }
   return -1;
}

// RADIUS_RESULT_ACCEPT here means only that the reply passed the checks: an Access-Reject that is
// properly signed gives it too, and ClassifyReply decides afterwards. The refusals differ in the
// log but share one code, which does not cause failover.
static int CheckedReplyResult(const uint8_t *reply, size_t length, const RadiusRequest &request, const RadiusSettings &settings)
{
   switch (CheckRadiusReply(reply, length, request, settings.secret, settings.requireMessageAuthenticator))
   {
      case RADIUS_REPLY_VALID:
         return RADIUS_RESULT_ACCEPT;
      case RADIUS_REPLY_BAD_LENGTH:
         ovlog_debug_tag(DEBUG_TAG, 3, L"Received invalid reply length from RADIUS server (want %d - got %d)",
                         static_cast<int>(RadiusLengthField(reply, length)), static_cast<int>(length));
         break;
      case RADIUS_REPLY_BAD_DIGEST:
         ovlog_debug_tag(DEBUG_TAG, 3, L"Received invalid reply digest from RADIUS server (fail-closed)");
         break;
      case RADIUS_REPLY_BAD_MESSAGE_AUTHENTICATOR:
         ovlog_debug_tag(DEBUG_TAG, 3, L"Received invalid Message-Authenticator from RADIUS server (fail-closed)");
         break;
      case RADIUS_REPLY_NO_MESSAGE_AUTHENTICATOR:
         ovlog_debug_tag(DEBUG_TAG, 3, L"RADIUS reply without the required Message-Authenticator (fail-closed)");
         break;
   }
   return RADIUS_RESULT_BAD_REPLY;
}

static int ClassifyReply(const uint8_t *reply, size_t length, const InetAddress &sender, const char *server, const char *login,
                         const MsChapV2Proof &proof, RADIUSChallengeData *challenge)
{
   ovlog_debug_tag(DEBUG_TAG, 3, L"RADIUS packet from host %ls code=%d, id=%d, length=%d", sender.toString().cstr(), reply[0], reply[1],
                   static_cast<int>(length));
   const uint8_t *attributes = reply + RADIUS_HEADER_SIZE;
   // Relies on CheckedReplyResult having refused replies shorter than the header; otherwise this
   // subtraction would wrap.
   size_t attributesLength = length - RADIUS_HEADER_SIZE;
   switch (reply[0])
   {
      case RADIUS_ACCESS_ACCEPT:
         if (proof.used && !MsChapV2SuccessMatches(attributes, attributesLength, login, proof))
         {
            ovlog_debug_tag(DEBUG_TAG, 3, L"RADIUS server %hs accepted without a valid MS-CHAP2-Success (fail-closed)", server);
            return RADIUS_RESULT_BAD_REPLY;
         }
         return RADIUS_RESULT_ACCEPT;
      case RADIUS_ACCESS_REJECT:
         return RADIUS_RESULT_REJECT;
      case RADIUS_ACCESS_CHALLENGE:
         ovlog_debug_tag(DEBUG_TAG, 4, L"RADIUS Access-Challenge received from server %hs", server);
         if ((challenge != nullptr) && (attributesLength > 0))
         {
            ParseRadiusChallengeAttributes(attributes, attributesLength, challenge);
            ovlog_debug_tag(DEBUG_TAG, 4, L"RADIUS challenge: state_length=%zu, reply_message=\"%hs\"", challenge->stateLength,
                            challenge->replyMessage);
         }
         // Returned even when challenge is null. RadiusAuth, RadiusCheckPassword and
         // RadiusChallengeResponse each turn that case into a denial.
         return RADIUS_RESULT_CHALLENGE;
      default:
         ovlog_debug_tag(DEBUG_TAG, 3, L"Unexpected RADIUS response code %d from server %hs (fail-closed)", reply[0], server);
         return RADIUS_RESULT_BAD_REPLY;
   }
}

static int Exchange(const RadiusRequest &request, const InetAddress &address, const RadiusSettings &settings, const char *login,
                    const MsChapV2Proof &proof, RADIUSChallengeData *challenge)
{
   SOCKET s = socket(address.getFamily(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Cannot create socket");
      return RADIUS_RESULT_SOCKET_ERROR;
   }
   uint8_t reply[RADIUS_MAX_PACKET];
   InetAddress sender;
   ssize_t received = SendAndReceive(s, request, address, settings, reply, &sender);
   // Closed before the reply is examined, so the returns below need no cleanup.
   closesocket(s);
   if (received <= 0)
      return RADIUS_RESULT_TIMEOUT;
   int result = CheckedReplyResult(reply, static_cast<size_t>(received), request, settings);
   if (result != RADIUS_RESULT_ACCEPT)
      return result;
   return ClassifyReply(reply, static_cast<size_t>(received), sender, settings.server, login, proof, challenge);
}

int DoRadiusAuth(const char *login, const char *password, bool useSecondary, char *serverName, const uint8_t *state, size_t stateLength,
                 RADIUSChallengeData *challenge)
{
   RadiusSettings settings;
   ReadRadiusSettings(useSecondary, &settings);
   // Filled before the first return, so that callers can name the server in their logs whatever
   // the result.
   snprintf(serverName, 256, "%s", settings.server);
   if (!strcmp(settings.server, "none"))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"%hs RADIUS server set to none, skipping", useSecondary ? "Secondary" : "Primary");
      return RADIUS_RESULT_NO_SERVER;
   }
   WarnOnceOfDefaultSecret(useSecondary, settings);

   // Construction fixes the authenticator that AddPap works with, so it has to come before the
   // credentials.
   RadiusRequest request(RADIUS_ACCESS_REQUEST);
   if (settings.serviceType != 0)
      request.addInteger(RADIUS_ATTR_SERVICE_TYPE, settings.serviceType);
   request.addText(RADIUS_ATTR_USER_NAME, login);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Authenticating user %hs on RADIUS server %hs using %hs", login, settings.server, settings.method);

   MsChapV2Proof proof;
   CredentialOutcome outcome = AddCredentials(request, settings.method, login, password, settings.secret, &proof);
   if (outcome == CredentialOutcome::UNKNOWN_METHOD)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Unknown RADIUS authentication method %hs", settings.method);
      return RADIUS_RESULT_BAD_METHOD;
   }
   if (outcome == CredentialOutcome::NO_CRYPTO)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"MD4 or DES for %hs is not available from the crypto library", settings.method);
      return RADIUS_RESULT_BAD_METHOD;
   }
   if (settings.nasIdentifier[0] != 0)
      request.addText(RADIUS_ATTR_NAS_IDENTIFIER, settings.nasIdentifier);
   // Present when an Access-Challenge is being answered. password then holds the user's answer,
   // and State lets the server link it to its challenge.
   if (state != nullptr)
   {
      request.addAttribute(RADIUS_ATTR_STATE, state, stateLength);
      ovlog_debug_tag(DEBUG_TAG, 4, L"Sending RADIUS State attribute (%zu bytes) for challenge-response", stateLength);
   }

   InetAddress address = ResolveRadiusServer(settings.server);
   if (!address.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Cannot resolve RADIUS server name \"%hs\"", settings.server);
      return RADIUS_RESULT_NO_ADDRESS;
   }
   // The last step of building: the length and the signature cover the whole packet, so an
   // attribute added after this would make both wrong.
   request.seal(settings.secret);
   return Exchange(request, address, settings, login, proof, challenge);
}
