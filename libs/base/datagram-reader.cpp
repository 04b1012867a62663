// Batched datagram reads, and the kernel's receive-queue drops of a socket.
#include "ovdatagram-reader.h"

#include <linux/sock_diag.h>

#include <cerrno>

DatagramReader::DatagramReader(size_t datagramsPerRead, size_t maxDatagramSize)
    : m_maxDatagramSize(maxDatagramSize), m_buffer(datagramsPerRead * maxDatagramSize), m_vectors(datagramsPerRead),
      m_senders(datagramsPerRead), m_headers(datagramsPerRead)
{
   for (size_t i = 0; i < datagramsPerRead; i++)
   {
      m_vectors[i] = {&m_buffer[i * maxDatagramSize], maxDatagramSize};
      m_headers[i].msg_hdr.msg_iov = &m_vectors[i];
      m_headers[i].msg_hdr.msg_iovlen = 1;
      m_headers[i].msg_hdr.msg_name = &m_senders[i].sa;
   }
}

// The socket's memory figures hold the drops; a kernel older than them
// answers with fewer.
bool DatagramReader::DropCounter(SOCKET s, uint32_t *counter)
{
   uint32_t figures[SK_MEMINFO_VARS] = {};
   socklen_t length = sizeof(figures);
   if ((getsockopt(s, SOL_SOCKET, SO_MEMINFO, figures, &length) != 0) || (length <= SK_MEMINFO_DROPS * sizeof(uint32_t)))
      return false;
   *counter = figures[SK_MEMINFO_DROPS];
   return true;
}

int DatagramReader::read(SOCKET s)
{
   for (mmsghdr &header : m_headers)
      header.msg_hdr.msg_namelen = sizeof(SockAddrBuffer);
   int count = recvmmsg(s, m_headers.data(), static_cast<unsigned int>(m_headers.size()), MSG_DONTWAIT, nullptr);
   if (count >= 0)
      return count;
   // Another wake-up may have read what this one was woken for; a refused
   // datagram is an answer of ours that bounced, not a fault of the socket.
   bool nothing = (errno == EAGAIN) || (errno == EWOULDBLOCK) || (errno == EINTR) || (errno == ECONNREFUSED);
   return nothing ? 0 : -1;
}
