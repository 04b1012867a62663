// Socket helpers: whole sends and bounded receives, connects with a time-out
// and readiness waits. Each call works on the socket the caller owns and
// leaves it open; sockets these functions create belong to the caller, who
// closes them with closesocket.
//
// Thread-safe as far as the socket is: SendEx takes an optional mutex so that
// concurrent writers never interleave their messages on one stream.
// Failures leave errno set, so GetLastSocketErrorText can describe them.
#pragma once

#include "ovinetaddr.h"
#include "ovmutex.h"
#include <unistd.h>

typedef int SOCKET;
#define INVALID_SOCKET (-1)

inline int closesocket(SOCKET s)
{
   return close(s);
}

// RecvEx result when nothing arrived within the time-out.
#define RECV_TIMEOUT (-2)

// Sends all bytes, waiting up to timeoutMs for room whenever the socket is
// full. Holds mutex (when given) for the whole message. Returns the byte
// count on success and -1 on error or time-out, partial sends included.
// Never raises SIGPIPE on a closed peer.
ssize_t SendEx(SOCKET s, const void *data, size_t length, int flags, Mutex *mutex, uint32_t timeoutMs = INFINITE);

// One receive that waits at most timeoutMs for data: the byte count, 0 when
// the peer closed, -1 on error, RECV_TIMEOUT on time-out.
ssize_t RecvEx(SOCKET s, void *buffer, size_t size, int flags, uint32_t timeoutMs);

// Waits until the socket can be read (data, end of stream or error) or written.
bool SocketCanRead(SOCKET s, uint32_t timeoutMs);
bool SocketCanWrite(SOCKET s, uint32_t timeoutMs);

bool SetSocketNonBlocking(SOCKET s);
bool SetSocketBlocking(SOCKET s);

// Asks for a receive buffer of the given bytes: past the system's maximum
// when the process may (SO_RCVBUFFORCE), else up to that maximum. Answers
// what the system granted, as it reports it (Linux counts its bookkeeping,
// so about twice the bytes asked), or -1 when it cannot tell.
int SetSocketReceiveBuffer(SOCKET s, int bytes);

// connect with a time-out on a socket the caller created. 0 on success; -1 on
// failure with errno set (ETIMEDOUT when the time ran out, ECONNREFUSED when
// the peer refused). The socket keeps the blocking mode it had.
int ConnectEx(SOCKET s, const struct sockaddr *addr, socklen_t addrLen, uint32_t timeoutMs);

// A new blocking TCP socket connected to the address and port, or
// INVALID_SOCKET with errno set.
SOCKET ConnectToHost(const InetAddress &address, uint16_t port, uint32_t timeoutMs);
// A new UDP socket with the address and port as its fixed peer.
SOCKET ConnectToHostUDP(const InetAddress &address, uint16_t port);

// Text of the socket error left in errno by the last failed call.
wchar_t *GetLastSocketErrorText(wchar_t *buffer, size_t size);
