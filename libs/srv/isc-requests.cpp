// Inter-server connection: messages, requests and their replies, the key
// exchange and file transfers.
#include "ovsrv-isc.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-file-transfer.h>

// Sends requests to the peer and turns the replies into ISC result codes. A request gets a fresh
// id and goes out through transmit; its sender then blocks on the shared wait queue, which the
// receiver thread fills, until a message with the same id arrives. The key exchange takes the same
// path but may send before the connection is flagged as connected. Messages and file transfers use
// the same write lock on the socket.
#define ISC_SEND_TIMEOUT 60000

bool ISC::sendMessage(OVCPMessage *msg)
{
   return transmit(msg, true);
}

// Channel and encryption context as one consistent pair, held so that a
// disconnect meanwhile cannot free them under the sender.
bool ISC::takeLink(bool requireConnected, std::shared_ptr<SocketCommChannel> *channel,
                   std::shared_ptr<OVCPEncryptionContext> *encryptionContext)
{
   LockGuard lock(m_socketLock);
   if ((m_channel == nullptr) || (requireConnected && !(m_flags & ISCF_IS_CONNECTED)))
      return false;
   *channel = m_channel;
   *encryptionContext = m_encryptionContext;
   return true;
}

// The key exchange runs before the connection counts as connected, so it
// sends with requireConnected clear; everything else needs the flag.
bool ISC::transmit(OVCPMessage *msg, bool requireConnected)
{
   std::shared_ptr<SocketCommChannel> channel;
   std::shared_ptr<OVCPEncryptionContext> encryptionContext;
   if (!takeLink(requireConnected, &channel, &encryptionContext))
      return false;

   // An id already set is kept, because executeRequest and setupEncryption wait for a reply under
   // that very id.
   if (msg->getId() == 0)
      msg->setId(newRequestId());
   OVCP_MESSAGE *raw = msg->serialize(false);
   if (raw == nullptr)
      return false;
   // The context is null until setupEncryption has stored one, so the key request itself goes out
   // without a context.
   bool sent = SendOVCPMessage(channel->getSocket(), raw, encryptionContext.get(), &m_writeLock, ISC_SEND_TIMEOUT);
   MemFree(raw);
   return sent;
}

uint32_t ISC::waitForRCC(uint32_t requestId, uint32_t timeout)
{
   OVCPMessage *reply = m_msgWaitQueue.waitForMessage(CMD_REQUEST_COMPLETED, requestId, timeout);
   // A null reply is reported as a timeout. Otherwise the message belongs to this method, which
   // must delete it once the code is read.
   if (reply == nullptr)
      return ISC_ERR_REQUEST_TIMEOUT;
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   delete reply;
   return rcc;
}

uint32_t ISC::executeRequest(OVCPMessage *request)
{
   // Any id the request had is replaced, so a request object sent twice cannot pick up the reply
   // to its first sending.
   request->setId(newRequestId());
   if (!sendMessage(request))
      return ISC_ERR_CONNECTION_BROKEN;
   return waitForRCC(request->getId(), m_commandTimeout);
}

uint32_t ISC::nop()
{
   OVCPMessage request(CMD_KEEPALIVE, 0, m_protocolVersion);
   return executeRequest(&request);
}

uint32_t ISC::connectToService(uint32_t service)
{
   OVCPMessage request(CMD_ISC_CONNECT_TO_SERVICE, 0, m_protocolVersion);
   request.setField(VID_SERVICE_ID, service);
   return executeRequest(&request);
}

uint32_t ISC::setupEncryption(EVP_PKEY *serverKey)
{
   OVCPMessage request(m_protocolVersion);
   request.setId(newRequestId());
   PrepareKeyRequestMsg(&request, serverKey, false);
   if (!transmit(&request, false))
      return ISC_ERR_CONNECTION_BROKEN;

   OVCPMessage *reply = m_msgWaitQueue.waitForMessage(CMD_SESSION_KEY, request.getId(), m_commandTimeout);
   if (reply == nullptr)
      return ISC_ERR_REQUEST_TIMEOUT;
   std::shared_ptr<OVCPEncryptionContext> context;
   uint32_t result = SetupEncryptionContext(reply, &context, nullptr, serverKey, m_protocolVersion);
   delete reply;
   switch (result)
   {
      case OVCP_KEY_EXCHANGE_SUCCESS:
      {
         // Senders and the receiver get the new context under one lock, the lock takeLink holds
         // when it copies the pair. The receiver pointer is null once receiverThread has ended and
         // deleted it, hence the check.
         LockGuard lock(m_socketLock);
         m_encryptionContext = context;
         if (m_msgReceiver != nullptr)
            m_msgReceiver->setEncryptionContext(context);
         return ISC_ERR_SUCCESS;
      }
      case OVCP_KEY_EXCHANGE_NO_CIPHERS:
         return ISC_ERR_NO_CIPHERS;
      case OVCP_KEY_EXCHANGE_INVALID_PUBLIC_KEY:
         return ISC_ERR_INVALID_PUBLIC_KEY;
      case OVCP_KEY_EXCHANGE_INVALID_SESSION_KEY:
         return ISC_ERR_INVALID_SESSION_KEY;
      default:
         return ISC_ERR_INTERNAL_ERROR;
   }
}

bool ISC::sendFile(uint32_t requestId, const wchar_t *fileName)
{
   // These references keep the channel and context alive for the whole transfer, even if the
   // receiver thread drops its own meanwhile.
   std::shared_ptr<SocketCommChannel> channel;
   std::shared_ptr<OVCPEncryptionContext> encryptionContext;
   if (!takeLink(true, &channel, &encryptionContext))
      return false;
   return SendFileOverOVCP(channel.get(), requestId, fileName, encryptionContext.get(), 0, nullptr, &m_writeLock);
}
