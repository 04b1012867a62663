// The kernel's table of a protocol's sockets (/proc/net/tcp and its
// kin) as rows, so tests can tell which sockets exist, in what state and
// whether a descriptor still holds them (a socket nobody holds has inode 0).
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

struct SocketTableRow
{
   std::string localAddress; // hex, as the kernel writes it
   unsigned int localPort;
   std::string remoteAddress;
   unsigned int remotePort;
   unsigned int state;
   unsigned long inode;
};

constexpr unsigned int SOCKET_STATE_ESTABLISHED = 0x01;
constexpr unsigned int SOCKET_STATE_LISTEN = 0x0A;
constexpr unsigned int SOCKET_STATE_UNCONNECTED = 0x07;

// The rows of one table file; empty when it cannot be read.
inline std::vector<SocketTableRow> ReadSocketTable(const std::string &path)
{
   std::vector<SocketTableRow> rows;
   FILE *f = fopen(path.c_str(), "r");
   if (f == nullptr)
      return rows;
   char line[512];
   while (fgets(line, sizeof(line), f) != nullptr)
   {
      char local[40], remote[40];
      SocketTableRow row;
      if (sscanf(line, " %*d: %39[0-9A-Fa-f]:%x %39[0-9A-Fa-f]:%x %x %*x:%*x %*x:%*x %*x %*u %*u %lu", local, &row.localPort, remote,
                 &row.remotePort, &row.state, &row.inode) == 6)
      {
         row.localAddress = local;
         row.remoteAddress = remote;
         rows.push_back(row);
      }
   }
   fclose(f);
   return rows;
}

// The inodes of the sockets the process holds descriptors of.
inline std::set<unsigned long> ProcessSocketInodes(pid_t pid)
{
   std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
   std::set<unsigned long> inodes;
   if (DIR *fds = opendir(fdFolder.c_str()))
   {
      while (dirent *entry = readdir(fds))
      {
         char target[64];
         ssize_t length = readlink((fdFolder + "/" + entry->d_name).c_str(), target, sizeof(target) - 1);
         unsigned long inode;
         if (length > 0 && (target[length] = 0, sscanf(target, "socket:[%lu]", &inode) == 1))
            inodes.insert(inode);
      }
      closedir(fds);
   }
   return inodes;
}
