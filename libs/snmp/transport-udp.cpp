// UDP transport: one datagram per message, on a socket of our own that is
// connected to the peer (so the kernel drops datagrams from anyone else), or
// on a listener's socket that we only borrow.
#include "ovsnmp-transport.h"
#include "ovsnmp-ber.h"
#include <ovlog.h>
#include <poll.h>
#include <errno.h>

#define DEBUG_TAG L"snmp.transport"

SNMP_UDPTransport::SNMP_UDPTransport()
    : m_socket(INVALID_SOCKET), m_ownsSocket(true), m_connected(false), m_peerLength(0), m_bufferSize(SNMP_MAX_MESSAGE_SIZE),
      m_receiveTimeout(0)
{
   memset(&m_peer, 0, sizeof(m_peer));
   m_buffer = static_cast<uint8_t *>(MemAlloc(m_bufferSize));
   m_writer = new SNMP_BerWriter();
}

SNMP_UDPTransport::SNMP_UDPTransport(SOCKET listenerSocket, size_t receiveBufferSize)
    : m_socket(listenerSocket), m_ownsSocket(false), m_connected(false), m_peerLength(0), m_bufferSize(receiveBufferSize),
      m_receiveTimeout(0)
{
   memset(&m_peer, 0, sizeof(m_peer));
   m_buffer = static_cast<uint8_t *>(MemAlloc(m_bufferSize));
   m_writer = new SNMP_BerWriter();
}

SNMP_UDPTransport::~SNMP_UDPTransport()
{
   if (m_ownsSocket && m_socket != INVALID_SOCKET)
      closesocket(m_socket);
   MemFree(m_buffer);
   delete m_writer;
}

uint32_t SNMP_UDPTransport::createUDPTransport(const wchar_t *hostName, uint16_t port)
{
   if (hostName == nullptr)
      return SNMP_ERR_PARAM;
   InetAddress address = InetAddress::resolveHostName(hostName);
   if (!address.isValid())
      return SNMP_ERR_HOSTNAME;
   return createUDPTransport(address, port);
}

uint32_t SNMP_UDPTransport::createUDPTransport(const InetAddress &address, uint16_t port)
{
   SockAddrBuffer peer;
   struct sockaddr *sa = address.fillSockAddr(&peer, port);
   if (sa == nullptr)
      return SNMP_ERR_HOSTNAME;
   socklen_t length = (address.getFamily() == AF_INET) ? sizeof(struct sockaddr_in) : sizeof(struct sockaddr_in6);

   SOCKET s = socket(address.getFamily(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
      return SNMP_ERR_SOCKET;
   if (connect(s, sa, length) != 0)
   {
      closesocket(s);
      return SNMP_ERR_SOCKET;
   }
   if (m_ownsSocket && m_socket != INVALID_SOCKET)
      closesocket(m_socket);
   m_socket = s;
   m_ownsSocket = true;
   m_connected = true;
   m_receiveTimeout = 0;
   setPeer(sa, length);
   return SNMP_ERR_SUCCESS;
}

void SNMP_UDPTransport::setPeer(const struct sockaddr *address, socklen_t length)
{
   m_peerLength = std::min(length, static_cast<socklen_t>(sizeof(m_peer)));
   memcpy(&m_peer, address, m_peerLength);
}

InetAddress SNMP_UDPTransport::getPeerIpAddress()
{
   return (m_peerLength > 0) ? InetAddress::createFromSockaddr(&m_peer.sa) : InetAddress();
}

uint16_t SNMP_UDPTransport::getPort()
{
   if (m_peerLength == 0)
      return 0;
   return ntohs((m_peer.sa.sa_family == AF_INET) ? m_peer.sa4.sin_port : m_peer.sa6.sin6_port);
}

int SNMP_UDPTransport::sendMessage(SNMP_PDU *pdu, uint32_t timeoutMs)
{
   if (m_socket == INVALID_SOCKET || pdu == nullptr || !pdu->encode(*m_writer, m_securityContext))
      return -1;
   auto sendDatagram = [this]
   {
      return m_connected ? send(m_socket, m_writer->data(), m_writer->size(), MSG_DONTWAIT)
                         : sendto(m_socket, m_writer->data(), m_writer->size(), MSG_DONTWAIT, &m_peer.sa, m_peerLength);
   };
   // A datagram socket's send buffer is seldom full: wait for room only when it is.
   ssize_t sent = sendDatagram();
   if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && SocketCanWrite(m_socket, timeoutMs))
      sent = sendDatagram();
   if (sent != static_cast<ssize_t>(m_writer->size()))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"SNMP send to %ls failed (%hs)", getPeerIpAddress().toString().cstr(), strerror(errno));
      return -1;
   }
   return 1;
}

// Our own socket waits in the receive call itself, under a receive time-out
// that is set only when it changes: one system call per datagram instead of
// a poll and a read. A borrowed socket is left as its owner set it up.
bool SNMP_UDPTransport::awaitDatagram(uint32_t timeoutMs, int *flags)
{
   if (m_ownsSocket && timeoutMs > 0)
   {
      *flags = 0;
      if (timeoutMs == m_receiveTimeout)
         return true;
      struct timeval tv = {};
      if (timeoutMs != INFINITE)
      {
         tv.tv_sec = timeoutMs / 1000;
         tv.tv_usec = (timeoutMs % 1000) * 1000;
      }
      if (setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0)
         return false;
      m_receiveTimeout = timeoutMs;
      return true;
   }
   *flags = MSG_DONTWAIT;
   // Without a wait the non-blocking read itself tells whether one is there.
   if (timeoutMs == 0)
      return true;
   struct pollfd pfd = {m_socket, POLLIN, 0};
   int ready;
   do
   {
      ready = poll(&pfd, 1, (timeoutMs == INFINITE) ? -1 : static_cast<int>(timeoutMs));
   } while (ready < 0 && errno == EINTR);
   return ready >= 0;
}

// One datagram into the buffer: its length, 0 on time-out, -2 when the
// connected peer refused the last datagram (no agent on its port), -1 on
// another socket error.
ssize_t SNMP_UDPTransport::receiveDatagram(uint32_t timeoutMs, struct sockaddr *sender, socklen_t *addrLength)
{
   int flags;
   if (!awaitDatagram(timeoutMs, &flags))
      return -1;
   SockAddrBuffer from;
   socklen_t fromLength;
   ssize_t received;
   do
   {
      fromLength = sizeof(from);
      received = recvfrom(m_socket, m_buffer, m_bufferSize, flags, &from.sa, &fromLength);
   } while (received < 0 && errno == EINTR);
   if (received < 0 && errno == ECONNREFUSED)
      return -2;
   if (received <= 0)
      return (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ? 0 : -1;
   if (sender != nullptr && addrLength != nullptr)
   {
      socklen_t copyLength = std::min(*addrLength, fromLength);
      memcpy(sender, &from, copyLength);
      *addrLength = copyLength;
   }
   if (!m_connected)
      setPeer(&from.sa, fromLength);
   return received;
}

int SNMP_UDPTransport::readMessage(SNMP_PDU **pdu, uint32_t timeoutMs, struct sockaddr *sender, socklen_t *addrLength,
                                   SNMP_ContextFinder contextFinder)
{
   *pdu = nullptr;
   if (m_socket == INVALID_SOCKET)
      return -1;
   ssize_t received = receiveDatagram(timeoutMs, sender, addrLength);
   if (received <= 0)
      return static_cast<int>(received);

   // The context found becomes the transport's own, so that an answer to
   // this message (an inform's response) goes out with the same credentials.
   SNMP_SecurityContext *found = (contextFinder != nullptr) ? contextFinder(&m_peer.sa, m_peerLength) : nullptr;
   if (found != nullptr)
      setSecurityContext(new SNMP_SecurityContext(*found));

   SNMP_PDU *message = new SNMP_PDU();
   if (!message->parse(m_buffer, static_cast<size_t>(received), m_securityContext))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Undecodable SNMP datagram (%d bytes) from %ls", static_cast<int>(received),
                      InetAddress::createFromSockaddr(&m_peer.sa).toString().cstr());
      delete message;
      return -1;
   }
   *pdu = message;
   return static_cast<int>(received);
}
