// The owner of the server end: picked from kernel table lines by both ends' addresses and ports,
// and read for a real connection to a listener of the test's own.
#include "../peer-owner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
sockaddr_in Address(const char *ip, uint16_t port)
{
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   inet_pton(AF_INET, ip, &address.sin_addr);
   address.sin_port = htons(port);
   return address;
}

// Lines as the kernel writes them on this (little-endian) machine: the
// server's listener and the server end of a connection from port 54321
// (0xD431), each with its owner, and the client end owned by someone else.
const char *const TABLE =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:5518 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1001 1 0 100 0 0 10 0\n"
    "   1: 0100007F:D431 0100007F:5518 01 00000000:00000000 00:00000000 00000000  1002        0 1002 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:5518 0100007F:D431 01 00000000:00000000 00:00000000 00000000   998        0 1003 1 0 20 4 30 10 -1\n";

const char *const TABLE6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:5518 0000000000000000FFFF00000100007F:D431 01 00000000:00000000 00:00000000 00000000  "
    "1500        0 2001 1 0 20 4 30 10 -1\n";

TEST(PeerOwnerTest, FindsTheOwnerOfTheServerEnd)
{
   sockaddr_in server = Address("127.0.0.1", 21784);
   struct Case
   {
      const char *table;
      sockaddr_in remote;
      std::optional<uid_t> owner;
   };
   const Case cases[] = {
       {TABLE, Address("127.0.0.1", 54321), 998},
       {TABLE6, Address("127.0.0.1", 54321), 1500},
       {TABLE, Address("127.0.0.1", 54322), std::nullopt},
       {TABLE, Address("127.0.0.2", 54321), std::nullopt},
       {"garbage\n   0: 0100007F:5518\n", Address("127.0.0.1", 54321), std::nullopt},
       {"", Address("127.0.0.1", 54321), std::nullopt},
   };
   for (const Case &c : cases)
      EXPECT_EQ(FindSocketOwner(c.table, server, c.remote), c.owner) << c.table << " port " << ntohs(c.remote.sin_port);
}

// The whole way through the kernel: a listener of this process holds the
// server end, so its owner is the user running the test.
TEST(PeerOwnerTest, ReadsTheOwnerOfARealConnection)
{
   int listener = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address = Address("127.0.0.1", 0);
   ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
   ASSERT_EQ(listen(listener, 1), 0);
   socklen_t length = sizeof(address);
   getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
   int client = socket(AF_INET, SOCK_STREAM, 0);
   ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);

   EXPECT_EQ(FindPeerSocketOwner(client), std::optional<uid_t>(geteuid()));
   close(client);
   close(listener);
}
} // namespace
