// The end of a session's key exchange: the session key taken on the
// reader's thread, and the one reply to the pending CMD_REQUEST_ENCRYPTION,
// sent by whichever of the key and the exchange's time-out comes first.
#include "ovcore-kernel-server-key.h"
#include "ovcore-sessions.h"

#include <ovcp-crypto.h>
#include <ovcp-receiver.h>
#include <ovcp.h>

static const int KEY_EXCHANGE_PROTOCOL_VERSION = 5;

// The key answer is read in plain, so the receiver expects encrypted frames
// only from the next message on.
void ClientSession::takeSessionKey(const OVCPMessage &msg)
{
   std::shared_ptr<OVCPEncryptionContext> context;
   uint32_t result = SetupEncryptionContext(&msg, &context, nullptr, g_serverKey, KEY_EXCHANGE_PROTOCOL_VERSION);
   if (result == OVCP_KEY_EXCHANGE_SUCCESS)
   {
      setEncryptionContext(context);
      m_receiver->setEncryptionContext(context);
   }
   // The client is told the exchange's own result code, 0 on success.
   completeEncryptionRequest(msg.getId(), result);
}

void ClientSession::completeEncryptionRequest(uint32_t requestId, uint32_t rcc)
{
   uint32_t expected = requestId;
   if ((requestId != 0) && m_encryptionRequestId.compare_exchange_strong(expected, 0))
      sendResult(requestId, rcc);
}
