// A loopback port of the socket type (SOCK_STREAM, SOCK_DGRAM) that no one
// holds now, for a listener under test to take.
#pragma once

#include <ovinetaddr.h>
#include <ovsocket.h>

#include <netinet/in.h>
#include <sys/socket.h>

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
