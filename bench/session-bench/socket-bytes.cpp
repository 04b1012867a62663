// The bytes a TCP connection has received, read from the kernel's connection
// counters apart from the benchmark, whose socket headers would clash with
// the kernel's.
#include "socket-bytes.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

uint64_t SocketBytesReceived(int socket)
{
   tcp_info info{};
   socklen_t size = sizeof(info);
   if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
      return 0;
   return info.tcpi_bytes_received;
}
