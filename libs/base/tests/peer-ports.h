// A peer program of a test (a daemon configured with the ports it is to
// listen on) started on loopback ports just found free, and started again on
// others when it did not get them. A test running beside may take a picked
// port before the peer binds it; the peer then exits or runs without it,
// and a connection to the port may reach the other test's listener, so what
// tells is whether the peer's own process holds a socket on each port.
#pragma once

#include "socket-table.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

// count distinct loopback ports of the socket type (SOCK_STREAM,
// SOCK_DGRAM) that no one held a moment ago; empty when none could be had.
inline std::vector<uint16_t> PickLoopbackPorts(int type, size_t count)
{
   std::vector<int> sockets;
   std::vector<uint16_t> ports;
   for (size_t i = 0; i < count; i++)
   {
      int s = socket(AF_INET, type, 0);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(address);
      if ((s < 0) || (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) ||
          (getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) != 0))
      {
         if (s >= 0)
            close(s);
         break;
      }
      sockets.push_back(s);
      ports.push_back(ntohs(address.sin_port));
   }
   for (int s : sockets)
      close(s);
   return (ports.size() == count) ? ports : std::vector<uint16_t>();
}

// Whether the process has a socket bound to the port, listening for
// SOCK_STREAM, of either family: its descriptors' socket inodes looked up in
// the socket tables of its own network namespace.
inline bool ProcessHoldsPort(pid_t pid, int type, uint16_t port)
{
   std::string base = "/proc/" + std::to_string(pid);
   std::set<unsigned long> inodes = ProcessSocketInodes(pid);
   const char *tables[2] = {(type == SOCK_STREAM) ? "/net/tcp" : "/net/udp", (type == SOCK_STREAM) ? "/net/tcp6" : "/net/udp6"};
   // Listening for TCP; unconnected for UDP.
   const unsigned int wantedState = (type == SOCK_STREAM) ? SOCKET_STATE_LISTEN : SOCKET_STATE_UNCONNECTED;
   for (const char *table : tables)
      for (const SocketTableRow &row : ReadSocketTable(base + table))
         if ((row.localPort == port) && (row.state == wantedState) && (inodes.count(row.inode) > 0))
            return true;
   return false;
}

// Whether the process is gone or only waits to be reaped.
inline bool ProcessEnded(pid_t pid)
{
   FILE *f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
   if (f == nullptr)
      return true;
   char state = 0;
   bool read = fscanf(f, "%*d (%*[^)]) %c", &state) == 1;
   fclose(f);
   return !read || (state == 'Z') || (state == 'X');
}

// Starts the peer on those loopback ports of the socket type and waits
// until its process holds them all; true when it does. start(ports)
// configures and starts the peer and returns its process id (0 or less when
// it could not be started); stop() stops it, and is called when the peer did
// not get its ports: it exited, or had not taken them within the bound, a
// liveness check for a peer that hangs at its start.
template <typename Start, typename Stop>
bool StartPeerOnPorts(int type, const std::vector<uint16_t> &ports, Start start, Stop stop,
                      std::chrono::seconds bound = std::chrono::seconds(60))
{
   pid_t pid = start(ports);
   auto deadline = std::chrono::steady_clock::now() + bound;
   while ((pid > 0) && !ProcessEnded(pid) && (std::chrono::steady_clock::now() < deadline))
   {
      bool holdsAll = true;
      for (uint16_t port : ports)
         holdsAll = holdsAll && ProcessHoldsPort(pid, type, port);
      if (holdsAll)
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   }
   stop();
   return false;
}

// The peer started on count fresh loopback ports, and again on others when
// it did not get them; the ports it holds, empty when no attempt got them.
template <typename Start, typename Stop>
std::vector<uint16_t> StartPeerOnFreePorts(int type, size_t count, Start start, Stop stop,
                                           std::chrono::seconds bound = std::chrono::seconds(60))
{
   for (int attempt = 0; attempt < 5; attempt++)
   {
      std::vector<uint16_t> ports = PickLoopbackPorts(type, count);
      if (!ports.empty() && StartPeerOnPorts(type, ports, start, stop, bound))
         return ports;
   }
   return {};
}
