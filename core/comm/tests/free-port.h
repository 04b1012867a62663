// A loopback port of the socket type (SOCK_STREAM, SOCK_DGRAM) that no one
// holds now, for a listener under test to take, and a listener of ours
// started on one that it verifiably holds; the refusing port of the shared
// loopback sockets.
#pragma once

#include "loopback-socket.h"
#include "peer-ports.h"
#include "wait-until.h"

#include <ovinetaddr.h>
#include <ovsocket.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

inline uint16_t FreeLoopbackPort(int type)
{
   std::vector<uint16_t> ports = PickLoopbackPorts(type, 1);
   return ports.empty() ? 0 : ports[0];
}

// Starts a listener of ours on a freshly picked loopback port and returns
// the port, 0 when no attempt got one. A test running beside may take the
// picked port before the listener binds it; the listener then holds no port,
// so it is stopped and another port tried. A listener's holding the port,
// not a connection's being accepted on it, is what tells that clients reach
// ours and not a foreign one; with an IPv4 and an IPv6 socket the listener
// must be given 127.0.0.1 as its address, or it could hold the port on IPv6
// alone. start(port) configures and starts it, listeningPort() is the port
// it holds (0 when none), stop() stops it.
template <typename Start, typename ListeningPort, typename Stop>
uint16_t StartListenerOnFreePort(int type, Start start, ListeningPort listeningPort, Stop stop)
{
   for (int attempt = 0; attempt < 5; attempt++)
   {
      uint16_t port = FreeLoopbackPort(type);
      start(port);
      if (WaitUntil([&] { return listeningPort() == port; }))
         return port;
      stop();
   }
   return 0;
}
