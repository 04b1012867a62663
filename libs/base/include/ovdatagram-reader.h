// Reads every datagram a socket holds, up to a batch, in one system call
// (recvmmsg), into buffers it keeps from one read to the next, so that a
// flood costs a call a batch rather than one a datagram; and tells how many
// datagrams the kernel dropped from a socket's full receive queue.
//
// Thread-safety: one thread at a time; what a read returned is valid until
// the next read.
#pragma once

#include "ovinetaddr.h"
#include "ovsocket.h"

#include <sys/socket.h>

#include <cstdint>
#include <vector>

class DatagramReader
{
 public:
   DatagramReader(size_t datagramsPerRead, size_t maxDatagramSize);

   // The kernel's count of the datagrams it dropped from the socket since
   // the socket was made (wrapping at 2^32); false when it cannot tell.
   static bool DropCounter(SOCKET s, uint32_t *counter);

   // Without waiting: the count read (0 when none waits), or -1 when the
   // socket failed (errno set). A datagram longer than the buffer is cut.
   int read(SOCKET s);

   const uint8_t *data(int index) const { return &m_buffer[index * m_maxDatagramSize]; }
   size_t length(int index) const { return m_headers[index].msg_len; }
   const SockAddrBuffer &sender(int index) const { return m_senders[index]; }

 private:
   size_t m_maxDatagramSize;
   std::vector<uint8_t> m_buffer;
   std::vector<iovec> m_vectors;
   std::vector<SockAddrBuffer> m_senders;
   std::vector<mmsghdr> m_headers;
};
