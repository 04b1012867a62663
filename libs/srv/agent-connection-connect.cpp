// Connecting to an agent: channel and version, encryption by policy,
// authentication, capabilities, and the hop through a proxy agent.
#include "agent-receiver.h"
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>

#include <cerrno>
#include <openssl/sha.h>

// Encryption policies.
#define AGENT_ENCRYPTION_DISABLED 0
#define AGENT_ENCRYPTION_PREFERRED 2
#define AGENT_ENCRYPTION_REQUIRED 3

// An agent that still demands encryption after this many key exchanges will
// never be satisfied; the connect gives up instead of looping.
#define MAX_ON_DEMAND_KEY_EXCHANGES 3

// Fields of the capabilities announcement whose meaning is the agent's.
#define VID_SERVER_CAPABILITY_535 535
#define VID_SERVER_CAPABILITY_786 786

#define PROXY_SETUP_TIMEOUT 60000

bool AgentConnection::connect(EVP_PKEY *serverKey, uint32_t *error, uint32_t *socketError, uint64_t serverId)
{
   if (error != nullptr)
      *error = ERR_INTERNAL_ERROR;
   if (socketError != nullptr)
      *socketError = 0;
   if (!AreAgentConnectionsEnabled())
      return false;

   {
      LockGuard lock(m_mutex);
      if (m_connected)
         return false;
      detachReceiver();
      m_channel.reset();
   }

   bool proxyEstablished = false;
   bool proxyFailureMessage = true;
   uint32_t rcc = openLink();
   while (rcc == ERR_SUCCESS)
   {
      rcc = negotiateSession(serverKey, m_useProxy && !proxyEstablished);
      if (rcc != ERR_SUCCESS)
         break;
      if (!m_useProxy || proxyEstablished)
      {
         if (serverId != 0)
            setServerId(serverId);
         m_connected = true;
         if (error != nullptr)
            *error = ERR_SUCCESS;
         return true;
      }
      rcc = setupProxyConnection();
      if (rcc != ERR_SUCCESS)
      {
         proxyFailureMessage = (rcc == ERR_REQUEST_TIMEOUT) || (rcc == ERR_CONNECTION_BROKEN);
         break;
      }
      rcc = renegotiateProtocolVersion();
      if (rcc != ERR_SUCCESS)
      {
         proxyFailureMessage = false;
         break;
      }
      proxyEstablished = true;
   }

   if (m_useProxy && !proxyEstablished && proxyFailureMessage)
   {
      debugPrintf(5, L"Cannot connect to proxy agent (%ls)", AgentErrorCodeToText(rcc));
      rcc = ERR_PROXY_AGENT_CONNECT_FAILED;
   }
   if (socketError != nullptr)
      *socketError = static_cast<uint32_t>(errno);
   detachReceiver();
   closeChannel();
   m_connected = false;
   if (error != nullptr)
      *error = rcc;
   return false;
}

// Channel, protocol version and a running receiver.
uint32_t AgentConnection::openLink()
{
   std::shared_ptr<AbstractCommChannel> channel = createChannel();
   if (channel == nullptr)
   {
      debugPrintf(6, L"Cannot create communication channel");
      return ERR_CONNECT_FAILED;
   }
   m_mutex.lock();
   m_channel = channel;
   m_mutex.unlock();

   if (!OVCPGetPeerProtocolVersion(channel.get(), &m_protocolVersion, &m_peerCapabilities, &m_sendMutex, m_commandTimeout))
   {
      debugPrintf(6, L"Protocol version negotiation failed");
      return ERR_INTERNAL_ERROR;
   }
   debugPrintf(6, L"Using OVCP version %d", m_protocolVersion);

   LockGuard lock(m_mutex);
   m_messageQueue.reopen();
   m_receiver = std::make_shared<AgentConnectionReceiver>(shared_from_this(), channel);
   m_receiver->start();
   return ERR_SUCCESS;
}

// Encryption as the policy asks, authentication and capabilities with the
// agent at the other end of the channel (the proxy agent first, when one is used).
uint32_t AgentConnection::negotiateSession(EVP_PKEY *serverKey, bool useProxySecret)
{
   if ((m_encryptionPolicy == AGENT_ENCRYPTION_PREFERRED) || (m_encryptionPolicy == AGENT_ENCRYPTION_REQUIRED))
   {
      if (serverKey != nullptr)
      {
         uint32_t rcc = setupEncryption(serverKey);
         if ((rcc != ERR_SUCCESS) && ((rcc == ERR_TLS_REQUIRED) || (m_encryptionPolicy == AGENT_ENCRYPTION_REQUIRED)))
            return rcc;
      }
      else if (m_encryptionPolicy == AGENT_ENCRYPTION_REQUIRED)
      {
         return ERR_ENCRYPTION_REQUIRED;
      }
   }

   uint32_t rcc = authenticateAndAnnounce(useProxySecret);
   for (int exchanges = 0; (rcc == ERR_ENCRYPTION_REQUIRED) && (m_encryptionPolicy != AGENT_ENCRYPTION_DISABLED); exchanges++)
   {
      if ((serverKey == nullptr) || (exchanges == MAX_ON_DEMAND_KEY_EXCHANGES))
         return ERR_ENCRYPTION_REQUIRED;
      rcc = setupEncryption(serverKey);
      if (rcc != ERR_SUCCESS)
         return rcc;
      rcc = authenticateAndAnnounce(useProxySecret);
   }
   return rcc;
}

// A demand for encryption is left to the caller unless the policy forbids
// encryption; every other failure is logged here.
uint32_t AgentConnection::authenticateAndAnnounce(bool useProxySecret)
{
   bool encryptOnDemand = (m_encryptionPolicy != AGENT_ENCRYPTION_DISABLED);
   uint32_t rcc = authenticate(useProxySecret);
   if (rcc != ERR_SUCCESS)
   {
      if ((rcc != ERR_ENCRYPTION_REQUIRED) || !encryptOnDemand)
         debugPrintf(5, L"Authentication to agent %ls failed (%ls)", m_address.toString().cstr(), AgentErrorCodeToText(rcc));
      return rcc;
   }
   rcc = setServerCapabilities();
   if (rcc == ERR_UNKNOWN_COMMAND) // an older agent
      return ERR_SUCCESS;
   if ((rcc != ERR_SUCCESS) && ((rcc != ERR_ENCRYPTION_REQUIRED) || !encryptOnDemand))
      debugPrintf(5, L"Communication with agent %ls failed (%ls)", m_address.toString().cstr(), AgentErrorCodeToText(rcc));
   return rcc;
}

uint32_t AgentConnection::setupEncryption(EVP_PKEY *serverKey)
{
   OVCPMessage request(m_protocolVersion);
   uint32_t requestId = generateRequestId();
   request.setId(requestId);
   PrepareKeyRequestMsg(&request, serverKey, false);
   if (!sendMessage(&request))
      return ERR_CONNECTION_BROKEN;

   OVCPMessage *sessionKey = m_messageQueue.waitForMessage(CMD_SESSION_KEY, requestId, m_commandTimeout);
   if (sessionKey == nullptr)
   {
      // An agent that refuses the exchange answers with an ordinary reply.
      OVCPMessage *refusal = m_messageQueue.waitForMessage(CMD_REQUEST_COMPLETED, requestId, 100);
      if (refusal == nullptr)
         return ERR_REQUEST_TIMEOUT;
      uint32_t rcc = refusal->getFieldAsUInt32(VID_RCC);
      delete refusal;
      return (rcc != ERR_SUCCESS) ? rcc : ERR_INTERNAL_ERROR;
   }

   std::shared_ptr<OVCPEncryptionContext> context;
   uint32_t result = SetupEncryptionContext(sessionKey, &context, nullptr, serverKey, m_protocolVersion);
   delete sessionKey;
   if (result == OVCP_KEY_EXCHANGE_SUCCESS)
   {
      LockGuard lock(m_mutex);
      if (m_receiver != nullptr)
         m_receiver->setEncryptionContext(context);
   }
   return AgentKeyExchangeError(result);
}

uint32_t AgentConnection::authenticate(bool proxySecret)
{
   const uint8_t *secret = proxySecret ? m_proxySecret : m_sharedSecret;
   if (secret[0] == 0)
      return ERR_SUCCESS;

   uint8_t digest[SHA_DIGEST_LENGTH];
   SHA1(secret, strlen(reinterpret_cast<const char *>(secret)), digest);
   OVCPMessage *request = createRequest(CMD_AUTHENTICATE);
   request->setField(VID_AUTH_METHOD, static_cast<int16_t>(3));
   request->setField(VID_SHARED_SECRET, digest, sizeof(digest));
   uint32_t rcc = executeRequest(request, nullptr, false);
   delete request;
   return rcc;
}

uint32_t AgentConnection::setServerCapabilities()
{
   // The agent compresses only once it has read that it may.
   if (m_allowCompression)
   {
      LockGuard lock(m_mutex);
      if (m_receiver != nullptr)
         m_receiver->acceptCompressedMessages(true);
   }
   OVCPMessage *request = createRequest(CMD_SET_SERVER_CAPABILITIES);
   request->setField(VID_ENABLED, static_cast<int16_t>(1));
   request->setField(VID_SERVER_CAPABILITY_535, static_cast<int16_t>(1));
   request->setField(VID_BULK_RECONCILIATION, static_cast<int16_t>(1));
   request->setField(VID_ENABLE_COMPRESSION, static_cast<int16_t>(m_allowCompression ? 1 : 0));
   request->setField(VID_SERVER_CAPABILITY_786, static_cast<int16_t>(1));
   OVCPMessage *reply;
   uint32_t rcc = executeRequest(request, &reply, false);
   delete request;
   if (rcc != ERR_SUCCESS)
      return rcc;

   if (reply->isFieldExist(VID_FLAGS))
   {
      uint16_t flags = reply->getFieldAsUInt16(VID_FLAGS);
      m_accessBit0 = (flags & 1) != 0;
      m_masterAccess = (flags & 2) != 0;
   }
   else
   {
      m_accessBit0 = true;
      m_masterAccess = true;
   }
   delete reply;
   return ERR_SUCCESS;
}

uint32_t AgentConnection::setupProxyConnection()
{
   OVCPMessage *request = createRequest(CMD_SETUP_PROXY_CONNECTION);
   request->setField(VID_IP_ADDRESS, m_address.getAddressV4());
   request->setField(VID_DESTINATION_ADDRESS, m_address);
   request->setField(VID_AGENT_PORT, m_port);
   uint32_t rcc = executeRequest(request, nullptr, false, PROXY_SETUP_TIMEOUT);
   delete request;
   return rcc;
}

// From here on the proxy relays bytes to the target agent, which starts
// unencrypted and may speak another version than the proxy.
uint32_t AgentConnection::renegotiateProtocolVersion()
{
   m_mutex.lock();
   if (m_receiver != nullptr)
   {
      m_receiver->setEncryptionContext(nullptr);
      m_receiver->acceptCompressedMessages(false);
   }
   m_mutex.unlock();
   debugPrintf(6, L"Proxy connection established");

   OVCP_MESSAGE *request = CreateOVCPCapsRequest(0, true);
   std::shared_ptr<AbstractCommChannel> channel = acquireChannel();
   bool sent = (channel != nullptr) && (channel->send(request, OVCP_HEADER_SIZE, &m_sendMutex) == OVCP_HEADER_SIZE);
   MemFree(request);
   if (!sent)
   {
      debugPrintf(6, L"Protocol version re-negotiation failed - cannot send CMD_GET_OVCP_CAPS message");
      return ERR_CONNECTION_BROKEN;
   }
   onBytesSent(OVCP_HEADER_SIZE);

   OVCPMessage *answer = m_messageQueue.waitForMessage(CMD_OVCP_CAPS, 0, m_commandTimeout);
   m_protocolVersion = GetPeerOVCPVersion(answer, &m_peerCapabilities);
   delete answer;
   debugPrintf(6, L"Using OVCP version %d after re-negotioation", m_protocolVersion);
   return ERR_SUCCESS;
}

uint32_t AgentConnection::setServerId(uint64_t serverId)
{
   OVCPMessage *request = createRequest(CMD_SET_SERVER_ID);
   request->setField(VID_SERVER_ID, serverId);
   uint32_t rcc = executeRequest(request, nullptr, false);
   delete request;
   return rcc;
}
