// What the system counts of a TCP connection, apart from the rest of the
// benchmark: the kernel's own header of it does not mix with the C
// library's socket headers.
#pragma once

#include <cstdint>

// Bytes the connection has received; 0 when the system does not tell.
uint64_t SocketBytesReceived(int socket);
