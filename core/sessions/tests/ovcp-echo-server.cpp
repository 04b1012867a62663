// The minimal client protocol server: accepting, reading on the shared
// pollers, answering, the key exchange and pushes.
#include "ovcp-echo-server.h"
#include "ovcp-test-wire.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <sys/socket.h>

struct OVCPEchoServer::Connection
{
   Connection(SOCKET s, BackgroundSocketPollerHandle *p)
       : socket(s), receiver(s, OVCP_TEST_RECEIVE_BUFFER_SIZE, OVCP_TEST_MAX_MESSAGE_SIZE), poller(p)
   {
   }
   // Closed only here, so that a push still holding the connection never
   // writes to a descriptor that has been reused.
   ~Connection() { closesocket(socket); }

   bool send(const OVCPMessage &msg) { return SendUnderLock(socket, msg, sendLock, context); }

   SOCKET socket;
   SocketMessageReceiver receiver;
   BackgroundSocketPollerHandle *poller;
   Mutex sendLock;
   std::shared_ptr<OVCPEncryptionContext> context;
   uint32_t keyRequestId = 0; // the pending exchange's request id, read and written by the poller's thread only
   bool closed = false;       // under the server's lock
};

OVCPEchoServer::OVCPEchoServer(int connectionsPerPoller) : StreamSocketListener(0, true, true), m_connectionsPerPoller(connectionsPerPoller)
{
   setName(L"OVCPEcho");
}

OVCPEchoServer::~OVCPEchoServer()
{
   stop();
   RSAFree(m_key);
   MemFree(m_cannedReply);
}

void OVCPEchoServer::setCannedReply(uint16_t requestCode, const OVCPMessage &reply)
{
   MemFree(m_cannedReply);
   m_cannedReply = reply.serialize(false);
   m_cannedRequestCode = requestCode;
}

bool OVCPEchoServer::start()
{
   m_key = RSAGenerateKey(2048);
   if ((m_key == nullptr) || !initialize())
      return false;
   m_listenerThread = std::thread([this] { mainLoop(); });
   return true;
}

void OVCPEchoServer::stop()
{
   m_stopRequested = true;
   if (m_listenerThread.joinable())
      m_listenerThread.join();
   shutdown();
   // Shutting a poller down ends its waits, whose callbacks close the
   // connections; they take the lock, so it is not held here.
   m_lock.lock();
   std::vector<BackgroundSocketPollerHandle *> pollers;
   for (auto &p : m_pollers)
      pollers.push_back(p.get());
   m_lock.unlock();
   for (BackgroundSocketPollerHandle *p : pollers)
      p->poller.shutdown();
}

ConnectionHookResult OVCPEchoServer::onNewConnection(SOCKET s, const InetAddress &)
{
   m_lock.lock();
   auto connection = std::make_shared<Connection>(s, takePoller());
   m_connections.push_back(connection);
   m_lock.unlock();
   waitForData(connection);
   return ConnectionHookResult::KeepListening;
}

BackgroundSocketPollerHandle *OVCPEchoServer::takePoller()
{
   for (auto &p : m_pollers)
   {
      if (p->usageCount < m_connectionsPerPoller)
      {
         p->usageCount++;
         return p.get();
      }
   }
   m_pollers.push_back(std::make_unique<BackgroundSocketPollerHandle>());
   m_pollers.back()->usageCount++;
   return m_pollers.back().get();
}

void OVCPEchoServer::waitForData(const std::shared_ptr<Connection> &connection)
{
   connection->poller->poller.poll(connection->socket, INFINITE,
                                   [this, connection](BackgroundSocketPollResult result, SOCKET) { onReadable(connection, result); });
}

void OVCPEchoServer::onReadable(const std::shared_ptr<Connection> &connection, BackgroundSocketPollResult result)
{
   if (result != BackgroundSocketPollResult::SUCCESS)
   {
      closeConnection(connection);
      return;
   }
   while (true)
   {
      MessageReceiverResult readResult;
      OVCPMessage *msg = connection->receiver.readMessage(0, &readResult);
      if (msg != nullptr)
      {
         answer(*connection, msg);
         continue;
      }
      if ((readResult == MSGRECV_WANT_READ) || (readResult == MSGRECV_WANT_WRITE) || (readResult == MSGRECV_TIMEOUT))
         waitForData(connection);
      else
         closeConnection(connection);
      return;
   }
}

void OVCPEchoServer::answer(Connection &connection, OVCPMessage *msg)
{
   std::unique_ptr<OVCPMessage> request(msg);
   if ((m_cannedReply != nullptr) && (request->getCode() == m_cannedRequestCode))
   {
      sendCannedReply(connection, request->getId());
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request->getId());
   if (request->getCode() == CMD_REQUEST_ENCRYPTION)
   {
      OVCPMessage keyRequest;
      PrepareKeyRequestMsg(&keyRequest, m_key, request->getFieldAsBoolean(VID_USE_X509_KEY_FORMAT));
      keyRequest.setId(request->getId());
      connection.keyRequestId = request->getId();
      connection.send(keyRequest);
      return;
   }
   if ((request->getCode() == CMD_SESSION_KEY) && (request->getId() == connection.keyRequestId))
   {
      std::shared_ptr<OVCPEncryptionContext> context;
      uint32_t rcc = SetupEncryptionContext(request.get(), &context, nullptr, m_key, OVCP_VERSION);
      if (rcc == OVCP_KEY_EXCHANGE_SUCCESS)
      {
         connection.receiver.setEncryptionContext(context);
         connection.sendLock.lock();
         connection.context = context;
         connection.sendLock.unlock();
      }
      connection.keyRequestId = 0;
      reply.setField(VID_RCC, rcc);
   }
   else
   {
      reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   }
   connection.send(reply);
}

void OVCPEchoServer::sendCannedReply(Connection &connection, uint32_t requestId)
{
   size_t size = ntohl(m_cannedReply->size);
   auto *raw = static_cast<OVCP_MESSAGE *>(MemCopyBlock(m_cannedReply, size));
   raw->id = htonl(requestId);
   SendRawUnderLock(connection.socket, raw, connection.sendLock, connection.context);
   MemFree(raw);
}

void OVCPEchoServer::closeConnection(const std::shared_ptr<Connection> &connection)
{
   LockGuard guard(m_lock);
   if (connection->closed)
      return;
   connection->closed = true;
   ::shutdown(connection->socket, SHUT_RDWR);
   connection->poller->usageCount--;
   for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
   {
      if (*it == connection)
      {
         m_connections.erase(it);
         break;
      }
   }
}

void OVCPEchoServer::pushToAll(const OVCPMessage &msg)
{
   m_lock.lock();
   std::vector<std::shared_ptr<Connection>> connections = m_connections;
   m_lock.unlock();
   for (const auto &connection : connections)
      connection->send(msg);
}
