// The real client listener on a loopback port of its own choice, and the
// plain TCP clients that connect to it.
#pragma once

#include "loopback-socket.h"
#include "wait-until.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-sessions-count.h>
#include <ovcore-sessions.h>

#include <ovsocket.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>

// Idle test clients send nothing, so the first-packet limit is raised out of
// their way.
inline THREAD StartTestClientListener(int32_t maxSessions)
{
   g_maxClientSessions = maxSessions;
   g_clientFirstPacketTimeout = 600000;
   wcscpy(g_szListenAddress, L"127.0.0.1");
   EXPECT_TRUE(ConfigWriteInt(L"Client.ListenerPort", 0, true));
   SetServerFlag(AF_SERVER_INITIALIZED);
   InitClientSessionManager();
   THREAD listener = StartClientListener();
   EXPECT_TRUE(WaitUntil([] { return GetClientListenerPort() != 0; })) << "the listener did not bind";
   return listener;
}

inline SOCKET ConnectTestClient()
{
   return ConnectToHost(InetAddress::LOOPBACK, GetClientListenerPort(), 2000);
}

// A connection to the listener that comes from that loopback address (any
// of 127.0.0.0/8), so that one test can play several clients' addresses;
// INVALID_SOCKET when it could not be made.
inline SOCKET ConnectTestClientFrom(const char *source)
{
   return ConnectLoopbackFrom(source, GetClientListenerPort());
}

inline int RegisteredSessions()
{
   int count = 0;
   EnumerateClientSessions([&count](ClientSession *) { count++; });
   return count;
}

// Whether the server closes the connection within the time; what it sends
// before is read and dropped.
inline bool ServerCloses(SOCKET s, uint32_t timeoutMs = 5000)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   char buffer[1024];
   while (std::chrono::steady_clock::now() < deadline)
   {
      struct pollfd fd = {s, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0)
         continue;
      ssize_t bytes = recv(s, buffer, sizeof(buffer), MSG_DONTWAIT);
      if ((bytes == 0) || ((bytes < 0) && (errno != EAGAIN) && (errno != EWOULDBLOCK)))
         return true;
   }
   return false;
}
