// The owner of the server end of a connection, found in the kernel's IPv4 socket table, then in
// its IPv6 one, by the addresses and ports of both ends.
#include "peer-owner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/socket.h>

// The kernel prints each 32-bit word of an address as a host-order number,
// so the value read back equals the word as it sits in memory.
static uint32_t HexWord(const char *text)
{
   char word[9];
   memcpy(word, text, 8);
   word[8] = 0;
   return static_cast<uint32_t>(strtoul(word, nullptr, 16));
}

static bool IsAddress(const char *hex, const in_addr &address)
{
   size_t length = strlen(hex);
   if (length == 8)
      return HexWord(hex) == address.s_addr;
   return length == 32 && HexWord(hex) == 0 && HexWord(hex + 8) == 0 && HexWord(hex + 16) == htonl(0xFFFF) &&
          HexWord(hex + 24) == address.s_addr;
}

std::optional<uid_t> FindSocketOwner(const std::string &table, const sockaddr_in &local, const sockaddr_in &remote)
{
   std::istringstream lines(table);
   std::string line;
   while (std::getline(lines, line))
   {
      char localAddress[33], remoteAddress[33];
      unsigned int localPort, remotePort, state, uid;
      if (sscanf(line.c_str(), " %*u: %32[0-9A-Fa-f]:%x %32[0-9A-Fa-f]:%x %x %*x:%*x %*x:%*x %*x %u", localAddress, &localPort,
                 remoteAddress, &remotePort, &state, &uid) != 6)
         continue;
      if (localPort == ntohs(local.sin_port) && remotePort == ntohs(remote.sin_port) && IsAddress(localAddress, local.sin_addr) &&
          IsAddress(remoteAddress, remote.sin_addr))
         return static_cast<uid_t>(uid);
   }
   return std::nullopt;
}

static std::string ReadTable(const char *path)
{
   std::ifstream in(path);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

std::optional<uid_t> FindPeerSocketOwner(int s)
{
   sockaddr_in ours = {}, server = {};
   socklen_t length = sizeof(ours);
   if (getsockname(s, reinterpret_cast<sockaddr *>(&ours), &length) != 0 || ours.sin_family != AF_INET)
      return std::nullopt;
   length = sizeof(server);
   if (getpeername(s, reinterpret_cast<sockaddr *>(&server), &length) != 0)
      return std::nullopt;
   std::optional<uid_t> owner = FindSocketOwner(ReadTable("/proc/net/tcp"), server, ours);
   if (!owner.has_value())
      owner = FindSocketOwner(ReadTable("/proc/net/tcp6"), server, ours);
   return owner;
}
