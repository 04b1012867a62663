// WebSocket frames: the exact bytes of server frames and the reading of
// client frames over a socket pair, then python3-websockets and a raw
// socket against the echo and reject routes of the WEBTEST module.
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-sessions-webapi.h>
#include <ovcore-sessions.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
class SocketPair
{
 public:
   int server = -1;
   int client = -1;

   SocketPair()
   {
      int fds[2];
      EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
      server = fds[0];
      client = fds[1];
   }
   ~SocketPair()
   {
      close(server);
      if (client != -1)
         close(client);
   }

   std::vector<uint8_t> readClient(size_t size) const
   {
      std::vector<uint8_t> bytes(size);
      size_t done = 0;
      while (done < size)
      {
         ssize_t n = recv(client, bytes.data() + done, size - done, 0);
         if (n <= 0)
            break;
         done += static_cast<size_t>(n);
      }
      bytes.resize(done);
      return bytes;
   }
};

// A masked client frame of the given opcode and payload.
std::vector<uint8_t> ClientFrame(uint8_t opcode, const std::vector<uint8_t> &payload)
{
   std::vector<uint8_t> frame = {static_cast<uint8_t>(0x80 | opcode)};
   size_t size = payload.size();
   if (size <= 125)
      frame.push_back(static_cast<uint8_t>(0x80 | size));
   else if (size <= 65535)
      frame.insert(frame.end(), {0xFE, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
   else
   {
      frame.push_back(0xFF);
      for (int i = 7; i >= 0; i--)
         frame.push_back(static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i)));
   }
   const uint8_t mask[4] = {0x37, 0xFA, 0x21, 0x3D};
   frame.insert(frame.end(), mask, mask + 4);
   for (size_t i = 0; i < size; i++)
      frame.push_back(payload[i] ^ mask[i % 4]);
   return frame;
}

std::vector<uint8_t> Pattern(size_t size)
{
   std::vector<uint8_t> data(size);
   for (size_t i = 0; i < size; i++)
      data[i] = static_cast<uint8_t>(i * 7 + 3);
   return data;
}
} // namespace

TEST(WebSocketFrameTest, ServerFramesTakeTheShortestLengthForm)
{
   struct Case
   {
      size_t size;
      bool binary;
      std::vector<uint8_t> header;
   };
   const Case cases[] = {
      {0, false, {0x81, 0x00}},
      {125, false, {0x81, 125}},
      {126, true, {0x82, 126, 0x00, 126}},
      {65535, false, {0x81, 126, 0xFF, 0xFF}},
      {65536, true, {0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0}},
   };
   for (const Case &c : cases)
   {
      SocketPair pair;
      std::vector<uint8_t> data = Pattern(c.size);
      // The peer reads only after the send, so the frame must fit the buffer.
      int bufferSize = 1 << 20;
      setsockopt(pair.server, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
      if (c.binary)
         SendWebsocketBinaryFrame(pair.server, data.data(), data.size());
      else
         SendWebsocketFrame(pair.server, data.data(), data.size());
      std::vector<uint8_t> frame = pair.readClient(c.header.size() + c.size);
      ASSERT_EQ(frame.size(), c.header.size() + c.size) << c.size;
      EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + c.header.size()), c.header) << c.size;
      EXPECT_EQ(std::vector<uint8_t>(frame.begin() + c.header.size(), frame.end()), data) << c.size;
   }

   SocketPair pair;
   SendWebsocketCloseFrame(pair.server, 1008);
   EXPECT_EQ(pair.readClient(4), (std::vector<uint8_t>{0x88, 0x02, 0x03, 0xF0}));
}

TEST(WebSocketFrameTest, ClientFramesAreUnmaskedOrRefused)
{
   // Each length form, on both sides of the stack buffer and at the limit.
   for (size_t size : {0, 125, 126, 4064, 4065, 65535, 65536, 4194304})
   {
      SocketPair pair;
      std::vector<uint8_t> payload = Pattern(size);
      std::vector<uint8_t> frame = ClientFrame(2, payload);
      std::thread writer([&] { ASSERT_EQ(send(pair.client, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size())); });
      ByteStream received;
      received.write("x", 1);
      uint8_t frameType = 0;
      EXPECT_TRUE(ReadWebsocketFrame(pair.server, &received, &frameType)) << size;
      writer.join();
      EXPECT_EQ(frameType, 2);
      ASSERT_EQ(received.size(), size + 1) << "the payload is appended";
      EXPECT_TRUE(std::equal(payload.begin(), payload.end(), received.buffer() + 1)) << size;
   }

   SocketPair close;
   std::vector<uint8_t> closeFrame = ClientFrame(8, {0x03, 0xE8});
   send(close.client, closeFrame.data(), closeFrame.size(), 0);
   ByteStream status;
   uint8_t frameType = 0;
   ASSERT_TRUE(ReadWebsocketFrame(close.server, &status, &frameType));
   EXPECT_EQ(frameType, 8);
   EXPECT_EQ(std::vector<uint8_t>(status.buffer(), status.buffer() + status.size()), (std::vector<uint8_t>{0x03, 0xE8}));

   struct Refusal
   {
      std::vector<uint8_t> bytes;
      uint8_t frameType;
      const wchar_t *logLine;
   };
   const Refusal refusals[] = {
      {{0x81, 0x05, 'h', 'e', 'l', 'l', 'o'}, 1, L"Received unmasked websocket frame from client (frame type 1)"},
      // The header and mask of a frame one byte over the limit, its payload never sent.
      {{0x82, 0xFF, 0, 0, 0, 0, 0, 0x40, 0, 1, 1, 2, 3, 4}, 2, L"WebSocket frame too large (4194305 bytes)"},
      {{0x89, 0x80, 1, 2}, 9, L"Error reading websocket frame payload mask"},
      {{0x81, 0xFE, 0}, 1, L"Error reading websocket frame payload length"},
      {{0x81}, 0xFF, L"Error reading websocket frame header"},
      {{0x81, 0x83, 1, 2, 3, 4, 'a'}, 1, L"Error reading websocket frame payload"},
   };
   for (const Refusal &r : refusals)
   {
      LogCapture log(7);
      SocketPair pair;
      send(pair.client, r.bytes.data(), r.bytes.size(), 0);
      // A closed peer ends the wait for the missing parts.
      shutdown(pair.client, SHUT_WR);
      ByteStream payload;
      uint8_t frameType = 0xFF;
      EXPECT_FALSE(ReadWebsocketFrame(pair.server, &payload, &frameType)) << log.dump();
      EXPECT_EQ(frameType, r.frameType);
      EXPECT_EQ(payload.size(), 0u);
      EXPECT_TRUE(log.contains(r.logLine)) << log.dump();
   }
}

class WebSocketServerTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      g_moduleLoadList.clear();
      g_moduleLoadList.add(L"" WEBAPI_TEST_MODULE);
      ASSERT_TRUE(LoadServerModules());
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Port", static_cast<uint32_t>(0)));
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Address", L"localhost"));
      ASSERT_TRUE(InitRestAPI());
      StartRestAPIServer();
      ASSERT_NE(GetRestAPIPort(), 0);
   }
   static void TearDownTestSuite() { ShutdownRestAPI(); }
};

TEST_F(WebSocketServerTest, RealClientsExchangeFramesAndMeetRefusals)
{
   for (const char *testCase : {"exchange", "small-send-buffer", "rejected", "unmasked", "oversized", "bad-frames", "fragmented", "silent"})
   {
      std::string command = std::string("timeout 60 /usr/bin/python3 " WEBSOCKET_CLIENT " ") + testCase + " " +
                            std::to_string(GetRestAPIPort()) + " 2>&1";
      FILE *client = popen(command.c_str(), "r");
      ASSERT_NE(client, nullptr);
      std::string output;
      char buffer[512];
      for (size_t n; (n = fread(buffer, 1, sizeof(buffer), client)) > 0;)
         output.append(buffer, n);
      int status = pclose(client);
      EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0)) << testCase << ": " << output;
   }
}
