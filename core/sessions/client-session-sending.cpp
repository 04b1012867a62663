// The send paths of a client session: synchronous sends of messages and
// ready blocks, posted sends that leave in order on the session's "POST/%u"
// queue, and files streamed as file data messages. A send that fails marks
// the session broken, after which nothing more is sent.
#include "ovcore-kernel-configvars.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-file-transfer.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <arpa/inet.h>

static const uint32_t SEND_TIMEOUT_MS = 60000;

bool ClientSession::sendMessage(const OVCPMessage &msg)
{
   if (isClosing())
      return false;
   OVCP_MESSAGE *raw = msg.serialize(isCompressionEnabled());
   if (raw == nullptr)
      return false;
   bool sent = sendSerialized(raw);
   MemFree(raw);
   return sent;
}

void ClientSession::sendRawMessage(const OVCP_MESSAGE *msg)
{
   if (!isClosing())
      sendSerialized(msg);
}

void ClientSession::sendRawMessageAndDelete(OVCP_MESSAGE *msg)
{
   sendRawMessage(msg);
   m_postedBytes.fetch_sub(ntohl(msg->size));
   MemFree(msg);
   decPendingRequests();
}

void ClientSession::postRawMessageAndDelete(OVCP_MESSAGE *msg)
{
   if ((m_socket == INVALID_SOCKET) || !admitPostedBytes(ntohl(msg->size)))
   {
      MemFree(msg);
      return;
   }
   incPendingRequests();
   wchar_t key[32];
   swprintf(key, 32, L"POST/%u", static_cast<uint32_t>(m_id));
   ThreadPoolExecuteSerialized(g_clientThreadPool, key, [this, msg]() { sendRawMessageAndDelete(msg); });
}

// A session without a connection has no queue to keep in order: it hands
// the message to sendMessage at once, which a test's session overrides to
// see what would have been sent.
void ClientSession::postMessage(const OVCPMessage &msg)
{
   if (isClosing())
      return;
   if (m_socket == INVALID_SOCKET)
   {
      sendMessage(msg);
      return;
   }
   OVCP_MESSAGE *raw = msg.serialize(isCompressionEnabled());
   if (raw != nullptr)
      postRawMessageAndDelete(raw);
}

// A client that stops reading would otherwise make the server keep every
// notification for it in memory.
bool ClientSession::admitPostedBytes(uint32_t size)
{
   int64_t queued = m_postedBytes.fetch_add(size) + size;
   if (queued <= static_cast<int64_t>(g_clientMaxPostedBytes))
      return true;
   m_postedBytes.fetch_sub(size);
   // Closed before the line is logged: the line goes to the consoles, this
   // session's among them, which must find it closing rather than post again.
   if (!isClosing())
   {
      closeConnection();
      debugPrintf(4, L"Closing session: %lld bytes of posted messages not sent (limit %u)", static_cast<long long>(queued),
                  g_clientMaxPostedBytes);
   }
   return false;
}

// A session made without a connection has nothing to send on, and nothing
// that could break.
bool ClientSession::sendSerialized(const OVCP_MESSAGE *msg)
{
   if (m_socket == INVALID_SOCKET)
      return false;
   uint16_t code = ntohs(msg->code);
   if ((code != CMD_ADM_MESSAGE) && ovlog_is_object_debug_enabled(CLIENT_SESSION_DEBUG_TAG, static_cast<uint32_t>(m_id), 6))
   {
      wchar_t codeName[64];
      debugPrintf(6, L"Sending%ls message %ls (%u bytes)", (ntohs(msg->flags) & MF_COMPRESSED) ? L" compressed" : L"",
                  OVCPMessageCodeName(code, codeName), ntohl(msg->size));
      dumpRawMessage(msg);
   }
   std::shared_ptr<OVCPEncryptionContext> context;
   {
      LockGuard guard(m_encryptionLock);
      context = m_encryptionContext;
   }
   if (SendOVCPMessage(m_socket, msg, context.get(), &m_sendMutex, SEND_TIMEOUT_MS))
      return true;
   markBroken();
   return false;
}

void ClientSession::markBroken()
{
   setFlag(CS_FLAG_CONNECTION_BROKEN);
   if ((m_poller != nullptr) && (m_socket != INVALID_SOCKET))
      m_poller->poller.cancel(m_socket);
}

// Sends in progress wait for a client that does not read; ending the
// connection lets them fail now instead of after their time-out.
void ClientSession::closeConnection()
{
   markBroken();
   if (m_socket != INVALID_SOCKET)
      shutdown(m_socket, SHUT_RDWR);
}

bool ClientSession::sendFile(const wchar_t *path, uint32_t requestId, int64_t offset, bool allowCompression)
{
   if (isClosing())
      return false;
   std::shared_ptr<OVCPEncryptionContext> context;
   {
      LockGuard guard(m_encryptionLock);
      context = m_encryptionContext;
   }
   OVCPStreamCompressionMethod compression = (allowCompression && isCompressionEnabled()) ? OVCP_COMPRESSION_DEFLATE : OVCP_COMPRESSION_NONE;
   return SendFileOverOVCP(m_socket, requestId, path, context.get(), static_cast<off_t>(offset), nullptr, &m_sendMutex, compression);
}

void ClientSession::notify(uint32_t code, uint32_t data)
{
   OVCPMessage msg(CMD_NOTIFY, 0);
   msg.setField(VID_NOTIFICATION_CODE, code);
   msg.setField(VID_NOTIFICATION_DATA, data);
   postMessage(msg);
}

void ClientSession::sendResult(uint32_t requestId, uint32_t rcc)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, requestId);
   msg.setField(VID_RCC, rcc);
   sendMessage(msg);
}

void ClientSession::sendResult(uint32_t requestId, uint32_t rcc, uint32_t idField, uint32_t id)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, requestId);
   msg.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
      msg.setField(idField, id);
   sendMessage(msg);
}
