// The batched datagram reader on real loopback sockets: a backlog read in
// batches of the reader's size with each datagram's bytes and sender, and
// the kernel's count of what a full receive queue dropped.
#include "wait-until.h"

#include <ovdatagram-reader.h>

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <string>

namespace
{
// A socket bound to a port of the kernel's choice on 127.0.0.1.
SOCKET BoundSocket(SockAddrBuffer *address)
{
   SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
   InetAddress::LOOPBACK.fillSockAddr(address, 0);
   socklen_t length = sizeof(address->sa4);
   EXPECT_EQ(bind(s, &address->sa, length), 0);
   EXPECT_EQ(getsockname(s, &address->sa, &length), 0);
   return s;
}

uint16_t PortOf(const SockAddrBuffer &address)
{
   return ntohs(address.sa4.sin_port);
}
} // namespace

TEST(DatagramReader, ABacklogIsReadInBatchesWithEachDatagramAndItsSender)
{
   SockAddrBuffer receiverAddress, senderAddress;
   SOCKET receiver = BoundSocket(&receiverAddress);
   SOCKET sender = BoundSocket(&senderAddress);
   for (int i = 0; i < 10; i++)
   {
      std::string text = "datagram " + std::to_string(i);
      ASSERT_EQ(sendto(sender, text.data(), text.size(), 0, &receiverAddress.sa, sizeof(receiverAddress.sa4)),
                static_cast<ssize_t>(text.size()));
   }
   DatagramReader reader(4, 64);
   std::vector<int> counts;
   int next = 0;
   for (int count = reader.read(receiver); count > 0; count = reader.read(receiver))
   {
      counts.push_back(count);
      for (int i = 0; i < count; i++, next++)
      {
         EXPECT_EQ(std::string(reinterpret_cast<const char *>(reader.data(i)), reader.length(i)), "datagram " + std::to_string(next));
         EXPECT_EQ(PortOf(reader.sender(i)), PortOf(senderAddress));
      }
   }
   EXPECT_EQ(counts, (std::vector<int>{4, 4, 2})) << "and then nothing, without waiting";
   closesocket(sender);
   closesocket(receiver);
}

TEST(DatagramReader, TheKernelsDropsOfAFullQueueAreCounted)
{
   SockAddrBuffer receiverAddress, senderAddress;
   SOCKET receiver = BoundSocket(&receiverAddress);
   SOCKET sender = BoundSocket(&senderAddress);
   uint32_t counter = 1;
   ASSERT_TRUE(DatagramReader::DropCounter(receiver, &counter));
   EXPECT_EQ(counter, 0u);
   int small = 4096;
   setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));

   const int SENT = 200;
   std::string payload(1000, 'x');
   for (int i = 0; i < SENT; i++)
      sendto(sender, payload.data(), payload.size(), 0, &receiverAddress.sa, sizeof(receiverAddress.sa4));
   DatagramReader reader(8, 2048);
   int read = 0;
   // A busy machine may deliver the last ones a moment after the send.
   EXPECT_TRUE(WaitUntil(
       [&]
       {
          for (int count = reader.read(receiver); count > 0; count = reader.read(receiver))
             read += count;
          return DatagramReader::DropCounter(receiver, &counter) && (read + static_cast<int>(counter) == SENT);
       },
       20000))
       << read << " read, " << counter << " dropped";
   EXPECT_GT(read, 0);
   EXPECT_GT(counter, 0u);
   closesocket(sender);
   closesocket(receiver);
}
