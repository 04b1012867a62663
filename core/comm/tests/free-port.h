// A loopback port of the socket type (SOCK_STREAM, SOCK_DGRAM) that no one
// holds now, for a listener under test to take.
#pragma once

#include <ovinetaddr.h>
#include <ovsocket.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

inline uint16_t FreeLoopbackPort(int type)
{
   SOCKET s = socket(AF_INET, type, 0);
   SockAddrBuffer sa;
   InetAddress::LOOPBACK.fillSockAddr(&sa, 0);
   socklen_t length = sizeof(sa.sa4);
   bind(s, &sa.sa, length);
   getsockname(s, &sa.sa, &length);
   closesocket(s);
   return ntohs(sa.sa4.sin_port);
}

// Whether a UDP socket of this host, IPv4 or IPv6, is bound to the port: a
// listener started on its own thread takes it a moment after its start call
// returns, and a datagram sent before is lost. Read from the kernel's
// socket tables, since a probing bind could take the port from the
// listener.
inline bool IsUdpPortBound(uint16_t port)
{
   for (const char *table : {"/proc/net/udp", "/proc/net/udp6"})
   {
      FILE *f = fopen(table, "r");
      if (f == nullptr)
         continue;
      char line[512];
      bool bound = false;
      while (!bound && (fgets(line, sizeof(line), f) != nullptr))
      {
         unsigned int localPort;
         bound = (sscanf(line, " %*d: %*[0-9A-Fa-f]:%x", &localPort) == 1) && (localPort == port);
      }
      fclose(f);
      if (bound)
         return true;
   }
   return false;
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
      SockAddrBuffer sa;
      InetAddress::LOOPBACK.fillSockAddr(&sa, 0);
      socklen_t length = sizeof(sa.sa4);
      bind(m_socket, &sa.sa, length);
      getsockname(m_socket, &sa.sa, &length);
      m_port = ntohs(sa.sa4.sin_port);
   }
   ~RefusingLoopbackPort() { closesocket(m_socket); }
   RefusingLoopbackPort(const RefusingLoopbackPort &) = delete;
   RefusingLoopbackPort &operator=(const RefusingLoopbackPort &) = delete;

   uint16_t port() const { return m_port; }

 private:
   SOCKET m_socket;
   uint16_t m_port = 0;
};
