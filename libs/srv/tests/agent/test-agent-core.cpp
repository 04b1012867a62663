// The test agent's side of setting up a link: version, key exchange,
// authentication, server capabilities and id, keep-alive.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>

#include <openssl/crypto.h>
#include <openssl/sha.h>

// Answers the requests with which a server opens a link. Registration objects tie each handler to
// its command code while the program's statics are built. The session is the shared state: the key
// exchange gives it an encryption context, authentication marks it, and its config decides what is
// announced, refused or left out.
static void TestAgentAnswerVersion(TestAgentSession &session, OVCPMessage *request)
{
   std::unique_ptr<OVCPMessage> answer(
       CreateOVCPCapsAnswer(*request, session.config().protocolVersion, session.config().versionCapabilities));
   session.sendMessage(answer.get());
}
static TestAgentHandlerRegistration s_versionHandler(CMD_GET_OVCP_CAPS, TestAgentAnswerVersion);

// The answer leaves in clear; only what follows it is encrypted.
static void TestAgentExchangeKeys(TestAgentSession &session, OVCPMessage *request)
{
   std::shared_ptr<OVCPEncryptionContext> context;
   OVCPMessage *answer = nullptr;
   uint32_t result = SetupEncryptionContext(request, &context, &answer, nullptr, request->getProtocolVersion());
   // Takes ownership before the result is checked, so an answer is freed on the failure path as
   // well as after sending.
   std::unique_ptr<OVCPMessage> owned(answer);
   if (result != OVCP_KEY_EXCHANGE_SUCCESS)
   {
      session.reply(*request, AgentKeyExchangeError(result));
      return;
   }
   session.sendMessage(answer);
   // Set only after the send: set earlier, it would apply to the answer the server still has to
   // read to finish the exchange.
   session.setEncryptionContext(context);
}
static TestAgentHandlerRegistration s_keyHandler(CMD_REQUEST_SESSION_KEY, TestAgentExchangeKeys);

static bool TestAgentSecretMatches(const OVCPMessage &request, const std::string &secret)
{
   uint8_t expected[SHA_DIGEST_LENGTH];
   SHA1(reinterpret_cast<const unsigned char *>(secret.data()), secret.size(), expected);
   size_t size = 0;
   const uint8_t *received = request.getBinaryFieldPtr(VID_SHARED_SECRET, &size);
   // Null and size are tested before the comparison, which reads a full digest of 20 bytes; a
   // 19-byte field fails without being read.
   return request.getFieldAsInt16(VID_AUTH_METHOD) == 3 && received != nullptr && size == SHA_DIGEST_LENGTH &&
          CRYPTO_memcmp(received, expected, SHA_DIGEST_LENGTH) == 0;
}

static void TestAgentAuthenticate(TestAgentSession &session, OVCPMessage *request)
{
   const TestAgentConfig &config = session.config();
   // An empty configured secret lets every request through, whatever method or digest it carries.
   // A refusal returns before the session is marked.
   if (!config.secret.empty() && !TestAgentSecretMatches(*request, config.secret))
   {
      session.reply(*request, ERR_AUTH_FAILED);
      return;
   }
   session.setAuthenticated();
   session.reply(*request, ERR_SUCCESS);
}
static TestAgentHandlerRegistration s_authHandler(CMD_AUTHENTICATE, TestAgentAuthenticate);

static void TestAgentTakeServerCapabilities(TestAgentSession &session, OVCPMessage *request)
{
   const TestAgentConfig &config = session.config();
   if (!config.answerCapabilities)
   {
      session.reply(*request, ERR_UNKNOWN_COMMAND);
      return;
   }
   session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &response) {
      // An unset optional leaves the field out of the reply, which differs from flags of 0, where
      // the field is present.
      if (config.capabilityFlags.has_value())
         response.setField(VID_FLAGS, *config.capabilityFlags);
   });
}
static TestAgentHandlerRegistration s_capabilitiesHandler(CMD_SET_SERVER_CAPABILITIES, TestAgentTakeServerCapabilities);

static void TestAgentAcknowledge(TestAgentSession &session, OVCPMessage *request)
{
   session.reply(*request, ERR_SUCCESS);
}
static TestAgentHandlerRegistration s_serverIdHandler(CMD_SET_SERVER_ID, TestAgentAcknowledge);
static TestAgentHandlerRegistration s_keepaliveHandler(CMD_KEEPALIVE, TestAgentAcknowledge);
