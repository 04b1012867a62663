// A port of 127.0.0.1 that nothing listens on: bound once to take a free
// one from the system, then closed again, so a connection is refused.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

inline uint16_t ClosedLoopbackPort()
{
   int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof(sa));
   socklen_t length = sizeof(sa);
   getsockname(s, reinterpret_cast<sockaddr *>(&sa), &length);
   close(s);
   return ntohs(sa.sin_port);
}
