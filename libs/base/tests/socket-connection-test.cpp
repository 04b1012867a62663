// Line dialogues over a real loopback connection: a pattern split across
// reads is found, what follows it waits for the next match, lines end in
// CR LF, a silent or closing peer ends the wait, a refused port gives null.
#include "loopback-socket.h"

#include <ovsocket-connection.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace
{
std::string ReadBytes(int s, size_t count)
{
   std::string text;
   char buffer[64];
   while (text.size() < count)
   {
      ssize_t n = recv(s, buffer, std::min(sizeof(buffer), count - text.size()), 0);
      if (n <= 0)
         break;
      text.append(buffer, static_cast<size_t>(n));
   }
   return text;
}

TEST(SocketConnection, WaitsForPatternsAndWritesLines)
{
   uint16_t port = 0;
   int listener = ListenOnLoopback(&port);
   ASSERT_GE(listener, 0);
   std::string received;
   std::thread peer([&] {
      int s = accept(listener, nullptr, nullptr);
      send(s, "user", 4, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      send(s, "name: [prompt] tail", 19, 0);
      received = ReadBytes(s, 8);
      close(s);
   });
   std::unique_ptr<SocketConnection> connection(SocketConnection::createTCPConnection(L"127.0.0.1", port, 5000));
   ASSERT_NE(connection, nullptr);
   EXPECT_TRUE(connection->waitForText("username: ", 5000));
   EXPECT_TRUE(connection->waitForText("]", 5000));
   EXPECT_TRUE(connection->waitForText("tail", 5000)) << "bytes after a match stay for the next wait";
   EXPECT_TRUE(connection->writeLine("admin"));
   const char release = 0x18;
   EXPECT_TRUE(connection->write(&release, 1));
   peer.join();
   EXPECT_EQ(received, std::string("admin\r\n\x18"));
   EXPECT_FALSE(connection->waitForText("more", 2000)) << "the peer closed";
   connection->disconnect();
   EXPECT_FALSE(connection->write("x"));
   close(listener);
}

TEST(SocketConnection, SilentPeerTimesOutAndClosedPortRefuses)
{
   uint16_t port = 0;
   int listener = ListenOnLoopback(&port);
   ASSERT_GE(listener, 0);
   std::unique_ptr<SocketConnection> connection(SocketConnection::createTCPConnection(L"127.0.0.1", port, 5000));
   ASSERT_NE(connection, nullptr);
   EXPECT_FALSE(connection->waitForText("never", 200));
   close(listener);
   connection.reset();
   EXPECT_EQ(SocketConnection::createTCPConnection(L"127.0.0.1", port, 2000), nullptr);
   EXPECT_EQ(SocketConnection::createTCPConnection(L"no-such-host.invalid", 23, 2000), nullptr);
}
TEST(SocketConnection, ReadsExactCountsAfterWaitsAndADisconnectEndsARead)
{
   uint16_t port = 0;
   int listener = ListenOnLoopback(&port);
   ASSERT_GE(listener, 0);
   int accepted = -1;
   std::thread peer([&] {
      accepted = accept(listener, nullptr, nullptr);
      send(accepted, "@NT", 3, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      send(accepted, "C1234", 5, 0);
   });
   std::unique_ptr<SocketConnection> connection(SocketConnection::createTCPConnection(L"127.0.0.1", port, 5000));
   ASSERT_NE(connection, nullptr);
   EXPECT_TRUE(connection->waitForText("@", 5000));
   char bytes[8] = {};
   ASSERT_TRUE(connection->readFully(bytes, 3, 5000)) << "split across two sends";
   EXPECT_EQ(std::string(bytes, 3), "NTC");
   peer.join();
   EXPECT_FALSE(connection->readFully(bytes, 5, 200)) << "only four more bytes came";
   EXPECT_TRUE(connection->readFully(bytes, 3, 5000)) << "what arrived stays for the next read";
   EXPECT_EQ(std::string(bytes, 3), "123");

   // The peer stays open and silent: only the disconnect can end this read.
   bool result = true;
   std::thread reader([&] { result = connection->readFully(bytes, 2, 3600000); });
   connection->disconnect();
   reader.join();
   EXPECT_FALSE(result);
   EXPECT_FALSE(connection->write("x"));
   close(accepted);
   close(listener);
}
} // namespace
