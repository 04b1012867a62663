// Sockets on 127.0.0.1 for receiver tests: a TCP listener on a free port,
// connections from chosen loopback addresses, whether the other end closed,
// a port that refuses, whether a port accepts, a connected pair, and a UDP
// socket that takes datagrams and never answers.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP socket listening on 127.0.0.1 on a port the kernel chose, written
// to port; -1 on failure.
inline int ListenOnLoopback(uint16_t *port, int backlog = 1)
{
   int listener = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t len = sizeof(addr);
   if (bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(listener, backlog) != 0 ||
       getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
   {
      close(listener);
      return -1;
   }
   *port = ntohs(addr.sin_port);
   return listener;
}

// A UDP socket bound to 127.0.0.1 on a port the kernel chose, written to
// port: a peer that receives every request and answers none. -1 on failure.
inline int BindUdpOnLoopback(uint16_t *port)
{
   int s = socket(AF_INET, SOCK_DGRAM, 0);
   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t len = sizeof(addr);
   if ((s < 0) || bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
       getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
   {
      if (s >= 0)
         close(s);
      return -1;
   }
   *port = ntohs(addr.sin_port);
   return s;
}

// A connection to that loopback port from that source address (any of
// 127.0.0.0/8), so that one test can play several clients' addresses; -1
// when it could not be made.
inline int ConnectLoopbackFrom(const char *source, uint16_t port)
{
   int s = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   inet_pton(AF_INET, source, &address.sin_addr);
   bool bound = (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
   inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
   address.sin_port = htons(port);
   if (bound && (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0))
      return s;
   close(s);
   return -1;
}

// Whether the other end has closed the connection (or broken it), without
// waiting; bytes it sent before are left to read.
inline bool IsClosedByPeer(int s)
{
   char byte;
   ssize_t bytes = recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
   return (bytes == 0) || ((bytes < 0) && (errno != EAGAIN) && (errno != EWOULDBLOCK));
}

// A loopback TCP port bound and never listened on while this lives: a
// connection to it is refused, and no other process can take the port.
// Safer than a port freed a moment ago, which a test running beside this
// one may start a listener on.
class RefusingLoopbackPort
{
 public:
   RefusingLoopbackPort() : m_socket(socket(AF_INET, SOCK_STREAM, 0))
   {
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof(addr);
      if ((bind(m_socket, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0) &&
          (getsockname(m_socket, reinterpret_cast<sockaddr *>(&addr), &len) == 0))
         m_port = ntohs(addr.sin_port);
   }
   ~RefusingLoopbackPort() { close(m_socket); }
   RefusingLoopbackPort(const RefusingLoopbackPort &) = delete;
   RefusingLoopbackPort &operator=(const RefusingLoopbackPort &) = delete;

   uint16_t port() const { return m_port; }

 private:
   int m_socket;
   uint16_t m_port = 0;
};

// True when something listens on that port of 127.0.0.1.
inline bool LoopbackPortAccepts(int port)
{
   int s = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   address.sin_port = htons(static_cast<uint16_t>(port));
   bool connected = connect(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
   close(s);
   return connected;
}

struct LoopbackPair
{
   int client = -1;
   int server = -1;

   LoopbackPair()
   {
      uint16_t port;
      int listener = ListenOnLoopback(&port);
      if (listener < 0)
         return;
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(port);
      client = socket(AF_INET, SOCK_STREAM, 0);
      if (connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0)
         server = accept(listener, nullptr, nullptr);
      close(listener);
      // Each write must leave as its own segment so splits reach the reader as sent.
      int one = 1;
      setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
   }

   ~LoopbackPair()
   {
      closeClient();
      if (server >= 0)
         close(server);
   }

   bool ok() const { return client >= 0 && server >= 0; }

   void closeClient()
   {
      if (client >= 0)
         close(client);
      client = -1;
   }

   bool send(const void *data, size_t size)
   {
      auto p = static_cast<const uint8_t *>(data);
      while (size > 0)
      {
         ssize_t n = ::send(client, p, size, MSG_NOSIGNAL);
         if (n <= 0)
            return false;
         p += n;
         size -= static_cast<size_t>(n);
      }
      return true;
   }
};
