// Whether this host can bind ::1, which some containers lack.
#pragma once

#include "ovinetaddr.h"
#include "ovsocket.h"

inline bool IPv6LoopbackAvailable()
{
   SOCKET s = socket(AF_INET6, SOCK_DGRAM, 0);
   if (s == INVALID_SOCKET)
      return false;
   SockAddrBuffer sa;
   InetAddress::parse(L"::1").fillSockAddr(&sa, 0);
   bool ok = bind(s, &sa.sa, sizeof(sa.sa6)) == 0;
   closesocket(s);
   return ok;
}
