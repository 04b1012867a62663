// The client's request to encrypt its session: one key exchange may be
// pending per session. The key request goes out at once and the request is
// answered when the reader has taken the client's session key, or by a
// time-out task; no pool thread waits for the client, and the time-out
// does not keep a session that ends alive.
#include "ovcore-kernel-server-key.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovmutex.h>
#include <ovthreadpool.h>

std::atomic<uint32_t> g_clientKeyExchangeTimeout{30000};

class KeyExchangeWatch
{
 public:
   explicit KeyExchangeWatch(ClientSession *session) : m_session(session) {}

   void timeOut(uint32_t requestId)
   {
      LockGuard guard(m_lock);
      if (m_session != nullptr)
         m_session->completeEncryptionRequest(requestId, RCC_TIMEOUT);
   }
   // A time-out running now is waited for; later ones find no session.
   void release()
   {
      LockGuard guard(m_lock);
      m_session = nullptr;
   }

 private:
   Mutex m_lock;
   ClientSession *m_session;
};

void ClientSession::setupEncryption(const OVCPMessage &request)
{
   uint32_t requestId = request.getId();
   // 0 marks that no exchange is pending, so it cannot name one.
   if (requestId == 0)
   {
      sendResult(requestId, RCC_INVALID_REQUEST);
      return;
   }
   uint32_t pendingId = 0;
   if (!m_encryptionRequestId.compare_exchange_strong(pendingId, requestId))
   {
      debugPrintf(4, L"Encryption request %u refused: key exchange of request %u is pending", requestId, pendingId);
      sendResult(requestId, RCC_OUT_OF_STATE_REQUEST);
      return;
   }

   OVCPMessage keyRequest;
   keyRequest.setId(requestId);
   PrepareKeyRequestMsg(&keyRequest, g_serverKey, request.getFieldAsBoolean(VID_USE_X509_KEY_FORMAT));
   // Only the request that won the exchange gets here, and finalize waits for it.
   if (m_keyExchangeWatch == nullptr)
      m_keyExchangeWatch = std::make_shared<KeyExchangeWatch>(this);
   ThreadPoolScheduleRelative(g_clientThreadPool, g_clientKeyExchangeTimeout.load(),
                              [watch = m_keyExchangeWatch, requestId] { watch->timeOut(requestId); });
   sendMessage(keyRequest);
}

void ClientSession::releaseKeyExchangeWatch()
{
   if (m_keyExchangeWatch != nullptr)
      m_keyExchangeWatch->release();
}
