// Sending to the agent and the standard request: a message out with a fresh
// id, the reply with the same id back through the reply queue.
#include "agent-receiver.h"
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <arpa/inet.h>

// A keep-alive that takes longer than this tells the caller the link is poor.
#define KEEPALIVE_TIMEOUT 750U

OVCPMessage *AgentConnection::createRequest(uint16_t code)
{
   return new OVCPMessage(code, generateRequestId(), m_protocolVersion);
}

uint32_t AgentConnection::executeRequest(OVCPMessage *msg, OVCPMessage **reply, bool checkConnected, uint32_t timeoutMs)
{
   OVCPMessage *response;
   uint32_t rcc = executeRequestKeepingReply(msg, &response, checkConnected, timeoutMs);
   if ((rcc == ERR_SUCCESS) && (reply != nullptr))
   {
      *reply = response;
      return rcc;
   }
   if (reply != nullptr)
      *reply = nullptr;
   delete response;
   return rcc;
}

uint32_t AgentConnection::commandTimeoutWithWork(uint64_t workMs) const
{
   return static_cast<uint32_t>(std::min<uint64_t>(m_commandTimeout + workMs, UINT32_MAX - 1));
}

OVCPMessage *AgentConnection::customRequestWithWork(OVCPMessage *request, uint64_t workMs)
{
   request->setId(generateRequestId());
   OVCPMessage *reply;
   executeRequestKeepingReply(request, &reply, false, commandTimeoutWithWork(workMs));
   return reply;
}

uint32_t AgentConnection::executeRequestKeepingReply(OVCPMessage *msg, OVCPMessage **reply, bool checkConnected, uint32_t timeoutMs)
{
   *reply = nullptr;
   if (checkConnected && !m_connected)
      return ERR_NOT_CONNECTED;
   if (msg->getId() == 0)
      msg->setId(generateRequestId());
   if (!sendMessage(msg))
      return ERR_CONNECTION_BROKEN;
   *reply = m_messageQueue.waitForMessage(CMD_REQUEST_COMPLETED, msg->getId(), (timeoutMs != 0) ? timeoutMs : m_commandTimeout);
   return (*reply != nullptr) ? (*reply)->getFieldAsUInt32(VID_RCC) : ERR_REQUEST_TIMEOUT;
}

uint32_t AgentConnection::waitForRCC(uint32_t requestId, uint32_t timeoutMs)
{
   OVCPMessage *response = m_messageQueue.waitForMessage(CMD_REQUEST_COMPLETED, requestId, timeoutMs);
   if (response == nullptr)
      return ERR_REQUEST_TIMEOUT;
   uint32_t rcc = response->getFieldAsUInt32(VID_RCC);
   delete response;
   return rcc;
}

uint32_t AgentConnection::nop()
{
   if (!m_connected)
      return ERR_CONNECTION_BROKEN;
   OVCPMessage *request = createRequest(CMD_KEEPALIVE);
   uint32_t rcc = executeRequest(request, nullptr, false, std::min(m_commandTimeout, KEEPALIVE_TIMEOUT));
   delete request;
   return rcc;
}

bool AgentConnection::sendMessage(OVCPMessage *msg)
{
   std::shared_ptr<AbstractCommChannel> channel = acquireChannel();
   if (channel == nullptr)
      return false;
   if (ovlog_is_object_debug_enabled(L"agent.conn", m_debugId, 6))
   {
      wchar_t codeName[64];
      debugPrintf(6, L"Sending message %ls (%u) to agent at %ls", OVCPMessageCodeName(msg->getCode(), codeName), msg->getId(),
                  m_address.toString().cstr());
   }
   // Peers below version 4 cannot read compressed messages.
   OVCP_MESSAGE *encoded = msg->serialize(m_allowCompression && (msg->getProtocolVersion() > 3));
   if (encoded == nullptr)
      return false;
   bool sent = sendEncodedMessage(channel.get(), encoded);
   MemFree(encoded);
   return sent;
}

bool AgentConnection::sendRawMessage(OVCP_MESSAGE *msg)
{
   std::shared_ptr<AbstractCommChannel> channel = acquireChannel();
   if (channel == nullptr)
      return false;
   if (ovlog_is_object_debug_enabled(L"agent.conn", m_debugId, 6))
   {
      wchar_t codeName[64];
      debugPrintf(6, L"Sending raw message %ls (%u) to agent at %ls", OVCPMessageCodeName(ntohs(msg->code), codeName), ntohl(msg->id),
                  m_address.toString().cstr());
   }
   return sendEncodedMessage(channel.get(), msg);
}

bool AgentConnection::sendEncodedMessage(AbstractCommChannel *channel, const OVCP_MESSAGE *msg)
{
   const void *data = msg;
   size_t size = ntohl(msg->size);
   OVCP_ENCRYPTED_MESSAGE *encrypted = nullptr;
   std::shared_ptr<OVCPEncryptionContext> context = acquireEncryptionContext();
   if (context != nullptr)
   {
      encrypted = context->encryptMessage(msg);
      if (encrypted == nullptr)
         return false;
      data = encrypted;
      size = ntohl(encrypted->size);
   }
   bool sent = channel->send(data, size, &m_sendMutex) == static_cast<ssize_t>(size);
   MemFree(encrypted);
   if (sent)
      onBytesSent(size);
   return sent;
}

// Posted messages leave in posting order: one serialised queue per connection,
// whose task holds the connection until it ran.
void AgentConnection::postTask(std::function<void(AgentConnection *)> task)
{
   wchar_t key[64];
   swprintf(key, countof(key), L"PostMessage_%p", this);
   ThreadPoolExecuteSerialized(g_agentConnectionThreadPool, key, [self = shared_from_this(), task] { task(self.get()); });
}

void AgentConnection::postMessage(OVCPMessage *msg)
{
   postTask(
      [msg](AgentConnection *connection)
      {
         connection->sendMessage(msg);
         delete msg;
      });
}

void AgentConnection::postRawMessage(OVCP_MESSAGE *msg)
{
   postTask(
      [msg](AgentConnection *connection)
      {
         connection->sendRawMessage(msg);
         MemFree(msg);
      });
}
