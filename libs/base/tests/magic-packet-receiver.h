// A loopback UDP socket of the test's own, on a port the system gave, that
// every Wake-on-LAN magic packet of the process is redirected to while it
// lives: tests catch the packets without port 53, without an address of
// the machine beside loopback, and without a broadcast onto a real network.
// One at a time: the redirection is the process's.
#pragma once

#include <ovsocket.h>
#include <ovwakeonlan.h>

#include <poll.h>

#include <cstdint>
#include <vector>

class MagicPacketReceiver
{
 public:
   MagicPacketReceiver() : m_socket(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
   {
      SockAddrBuffer sa;
      InetAddress::LOOPBACK.fillSockAddr(&sa, 0);
      socklen_t length = sizeof(sa.sa4);
      if ((m_socket == INVALID_SOCKET) || (bind(m_socket, &sa.sa, sizeof(sa.sa4)) != 0) || (getsockname(m_socket, &sa.sa, &length) != 0))
         return;
      RedirectMagicPackets(InetAddress::LOOPBACK, ntohs(sa.sa4.sin_port));
      m_ready = true;
   }
   ~MagicPacketReceiver()
   {
      if (m_ready)
         RedirectMagicPackets(InetAddress(), 0);
      if (m_socket != INVALID_SOCKET)
         closesocket(m_socket);
   }
   MagicPacketReceiver(const MagicPacketReceiver &) = delete;
   MagicPacketReceiver &operator=(const MagicPacketReceiver &) = delete;

   // The socket is bound and the packets go to it.
   bool ready() const { return m_ready; }

   // The next packet, empty when none came within the bound. A packet sent
   // before this call is already queued, so the bound only ends a wait for
   // one that never comes.
   std::vector<uint8_t> next(int timeoutMs = 30000) const
   {
      pollfd waiting = {m_socket, POLLIN, 0};
      uint8_t buffer[512];
      ssize_t received = (m_ready && (poll(&waiting, 1, timeoutMs) == 1)) ? recv(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT) : -1;
      return (received > 0) ? std::vector<uint8_t>(buffer, buffer + received) : std::vector<uint8_t>();
   }

 private:
   SOCKET m_socket;
   bool m_ready = false;
};
