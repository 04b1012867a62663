// Inter-server connection: set-up, tear-down and the receiver thread.
#include "ovsrv-isc.h"

#include <ovcp-crypto.h>
#include <ovsocket.h>
#include <ovstring.h>

#include <cstdarg>
#include <cstdio>
#include <sys/socket.h>

#define ISC_CONNECT_TIMEOUT 5000
#define ISC_RECEIVER_INITIAL_BUFFER 4096
#define ISC_RECEIVER_MAX_BUFFER 262144
// The first version whose messages this client cannot read.
#define ISC_FIRST_INCOMPATIBLE_VERSION 6

ISC::ISC() : ISC(InetAddress::LOOPBACK, ISC_DEFAULT_PORT)
{
}

ISC::ISC(const InetAddress &addr, uint16_t port) : m_addr(addr), m_port(port)
{
}

ISC::~ISC()
{
   m_socketLock.lock();
   if (m_channel != nullptr)
      m_channel->shutdown();
   m_socketLock.unlock();
   joinReceiverThread();
   m_channel.reset();
   delete m_msgReceiver;
   m_encryptionContext.reset();
}

void ISC::printMessage(const wchar_t *format, ...)
{
   StringBuffer text;
   va_list args;
   va_start(args, format);
   text.appendFormattedStringV(format, args);
   va_end(args);
   char *utf8 = text.getUTF8String();
   printf("%s\n", utf8);
   MemFree(utf8);
}

bool ISC::onMessage(OVCPMessage *)
{
   return false;
}

uint32_t ISC::connect(uint32_t service, EVP_PKEY *serverKey, bool requireEncryption)
{
   {
      LockGuard lock(m_socketLock);
      if (m_flags & ISCF_IS_CONNECTED)
         return ISC_ERR_ALREADY_CONNECTED;
      if (requireEncryption)
         m_flags |= ISCF_REQUIRE_ENCRYPTION;
      else
         m_flags &= ~ISCF_REQUIRE_ENCRYPTION;
   }

   joinReceiverThread();
   m_socketLock.lock();
   m_channel.reset();
   m_encryptionContext.reset();
   m_socketLock.unlock();

   uint32_t rcc = openConnection();
   if (rcc == ISC_ERR_SUCCESS)
   {
      m_msgWaitQueue.reopen();
      m_receiverThread = ThreadCreateEx(&ISC::receiverThread, this);
      rcc = negotiate(service, serverKey);
   }
   if (rcc != ISC_ERR_SUCCESS)
      closeConnection();
   return rcc;
}

// Socket, connection and a protocol version this client can speak.
uint32_t ISC::openConnection()
{
   SOCKET s = socket(m_addr.getFamily(), SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
   {
      printMessage(L"ISC: Call to socket() failed");
      return ISC_ERR_SOCKET_ERROR;
   }
   auto channel = std::make_shared<SocketCommChannel>(s, nullptr, true);

   SockAddrBuffer sa;
   socklen_t saLength = (m_addr.getFamily() == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
   if ((m_addr.fillSockAddr(&sa, m_port) == nullptr) || (ConnectEx(s, &sa.sa, saLength, ISC_CONNECT_TIMEOUT) != 0))
   {
      printMessage(L"Cannot establish connection with ISC peer %ls", m_addr.toString().cstr());
      return ISC_ERR_CONNECT_FAILED;
   }
   SetSocketNonBlocking(s);

   m_socketLock.lock();
   m_channel = channel;
   m_socketLock.unlock();

   if (!OVCPGetPeerProtocolVersion(channel.get(), &m_protocolVersion, nullptr, &m_writeLock, m_commandTimeout))
   {
      printMessage(L"Cannot detect OVCP version for ISC peer %ls", m_addr.toString().cstr());
      return ISC_ERR_INVALID_OVCP_VERSION;
   }
   if (m_protocolVersion >= ISC_FIRST_INCOMPATIBLE_VERSION)
   {
      printMessage(L"ISC peer %ls uses incompatible OVCP version %d", m_addr.toString().cstr(), m_protocolVersion);
      return ISC_ERR_INVALID_OVCP_VERSION;
   }
   return ISC_ERR_SUCCESS;
}

// Encryption as the key, the caller and the peer allow or demand, then the
// service. A peer that still demands encryption on an encrypted channel
// will never be satisfied, so the loop ends there instead of repeating.
uint32_t ISC::negotiate(uint32_t service, EVP_PKEY *serverKey)
{
   while (true)
   {
      bool encrypted = false;
      m_socketLock.lock();
      bool required = (m_flags & ISCF_REQUIRE_ENCRYPTION) != 0;
      m_socketLock.unlock();
      if (serverKey != nullptr)
      {
         uint32_t rcc = setupEncryption(serverKey);
         encrypted = (rcc == ISC_ERR_SUCCESS);
         if (!encrypted && required)
         {
            printMessage(L"Cannot setup encrypted channel with ISC peer %ls", m_addr.toString().cstr());
            return rcc;
         }
      }
      else if (required)
      {
         printMessage(L"Cannot setup encrypted channel with ISC peer %ls", m_addr.toString().cstr());
         return ISC_ERR_ENCRYPTION_REQUIRED;
      }

      m_socketLock.lock();
      if (m_channel != nullptr)
         m_flags |= ISCF_IS_CONNECTED;
      m_socketLock.unlock();

      uint32_t rcc = nop();
      if ((rcc == ISC_ERR_ENCRYPTION_REQUIRED) && !encrypted)
      {
         m_socketLock.lock();
         m_flags |= ISCF_REQUIRE_ENCRYPTION;
         m_socketLock.unlock();
         continue;
      }
      if (rcc != ISC_ERR_SUCCESS)
      {
         printMessage(L"Communication with ISC peer %ls failed (%ls)", m_addr.toString().cstr(), ISCErrorCodeToText(rcc));
         return rcc;
      }
      return connectToService(service);
   }
}

// Undoes a failed connect; the receiver thread has ended when this returns.
void ISC::closeConnection()
{
   m_socketLock.lock();
   m_flags &= ~ISCF_IS_CONNECTED;
   if (m_channel != nullptr)
      m_channel->shutdown();
   m_socketLock.unlock();

   joinReceiverThread();

   LockGuard lock(m_socketLock);
   m_channel.reset();
   m_encryptionContext.reset();
}

void ISC::disconnect()
{
   LockGuard lock(m_socketLock);
   if (m_channel != nullptr)
      m_channel->shutdown();
   m_flags &= ~ISCF_IS_CONNECTED;
}

void ISC::joinReceiverThread()
{
   if (m_receiverThread == INVALID_THREAD_HANDLE)
      return;
   ThreadJoin(m_receiverThread);
   m_receiverThread = INVALID_THREAD_HANDLE;
}

// Closed, timed out and failed connections end the loop, and so do framing
// errors (a message too large or malformed), after which the stream can no
// longer be read; a frame that failed to decrypt is only skipped.
void ISC::receiverThread()
{
   m_socketLock.lock();
   std::shared_ptr<SocketCommChannel> channel = m_channel;
   if (channel != nullptr)
   {
      m_msgReceiver = new CommChannelMessageReceiver(channel, ISC_RECEIVER_INITIAL_BUFFER, ISC_RECEIVER_MAX_BUFFER);
      m_msgReceiver->setEncryptionContext(m_encryptionContext);
   }
   AbstractMessageReceiver *receiver = m_msgReceiver;
   m_socketLock.unlock();
   if (receiver == nullptr)
      return;

   MessageReceiverResult result;
   while (true)
   {
      OVCPMessage *msg = receiver->readMessage(m_recvTimeout, &result);
      if (msg == nullptr)
      {
         if (result == MSGRECV_DECRYPTION_FAILURE)
            continue;
         break;
      }
      if (onMessage(msg))
         delete msg;
      else
         m_msgWaitQueue.put(msg);
   }

   m_socketLock.lock();
   channel->shutdown();
   m_channel.reset();
   m_encryptionContext.reset();
   delete m_msgReceiver;
   m_msgReceiver = nullptr;
   m_flags &= ~ISCF_IS_CONNECTED;
   m_socketLock.unlock();
   m_msgWaitQueue.releaseWaiters();
   // Only now, so that whoever reads the line finds the connection gone.
   printMessage(L"ISC::ReceiverThread(): message read error (%ls)", AbstractMessageReceiver::resultToText(result));
}
