// The WebSocket client against python3-websockets on 127.0.0.1, in the
// clear and over TLS with the tunnel tests' throw-away certificate; against
// a raw loopback server for frames no well-behaved server sends; and the
// URL mapping and upgrade checks as tables.
#include "loopback-socket.h"
#include "temp-folder.h"
#include "ovwebsocket.h"
#include "websocket-protocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
struct URLCase
{
   const char *url;
   bool tls;
   const char *host;
   uint16_t port;
   const char *resource;
};

// A scheme picks TLS and the default port, 80 or 443, in either letter case. The host loses its
// brackets, a fragment is dropped, and a missing path becomes "/", also in front of a query: "?q"
// gives "/?q".
TEST(WebSocketURL, MapsSchemesHostsPortsAndResources)
{
   const URLCase cases[] = {
       {"ws://chat.example/api/v4/websocket", false, "chat.example", 80, "/api/v4/websocket"},
       {"wss://chat.example", true, "chat.example", 443, "/"},
       {"http://chat.example:8065/api/v4/websocket?x=1", false, "chat.example", 8065, "/api/v4/websocket?x=1"},
       {"HTTPS://chat.example/api#part", true, "chat.example", 443, "/api"},
       {"https://[::1]:9443/ws", true, "::1", 9443, "/ws"},
       {"ws://127.0.0.1?q", false, "127.0.0.1", 80, "/?q"},
   };
   for (const URLCase &c : cases)
   {
      WebSocketURL parsed;
      ASSERT_TRUE(ParseWebSocketURL(c.url, &parsed)) << c.url;
      EXPECT_EQ(parsed.tls, c.tls) << c.url;
      EXPECT_EQ(parsed.host, c.host) << c.url;
      EXPECT_EQ(parsed.port, c.port) << c.url;
      EXPECT_EQ(parsed.resource, c.resource) << c.url;
   }
   // Ports must lie between 1 and 65535, and user names, empty hosts and unclosed brackets are
   // refused. A blank or line break in the path would end the request target early and could add a
   // header of its own.
   const char *refused[] = {
       "ftp://chat.example/",
       "ws://user:secret@chat.example/",
       "ws:///path",
       "ws://chat.example:0/",
       "ws://chat.example:70000/",
       "ws://chat.example:/",
       "ws://chat.example/a b",
       "ws://chat.example/a\r\nX-Injected: 1",
       "ws://[::1/",
   };
   for (const char *url : refused)
   {
      WebSocketURL parsed;
      EXPECT_FALSE(ParseWebSocketURL(url, &parsed)) << url;
   }
}

TEST(WebSocketUpgrade, RequestCarriesKeyHostAndHeaders)
{
   // The parsed host has no brackets, so the request must put them back around an IPv6 address;
   // otherwise its colons would run into the port.
   WebSocketURL url{false, "::1", 8080, "/ws"};
   std::string request = BuildUpgradeRequest(url, "a2V5", {{"Authorization", "Bearer t"}});
   EXPECT_EQ(request, "GET /ws HTTP/1.1\r\nHost: [::1]:8080\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: a2V5\r\nSec-WebSocket-Version: 13\r\nAuthorization: Bearer t\r\n\r\n");
}

TEST(WebSocketUpgrade, AcceptsOnlyAProperUpgrade)
{
   // The key and accept value of RFC 6455's own example.
   const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
   // The heads in the table below carry this accept value, so they mean nothing unless it is
   // right.
   ASSERT_EQ(WebSocketAcceptKey(key), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
   // The accepted head also shows that the Upgrade value ignores case and that Connection may be a
   // list. The refused ones show the status, a missing header, a wrong accept value, an extension
   // nobody offered and a first line that is not HTTP.
   struct Case
   {
      const char *head;
      const wchar_t *reason; // null: accepted
   } cases[] = {
       {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n"
        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
        nullptr},
       {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", L"Server refused the upgrade (HTTP status 403)"},
       {"HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
        L"Server did not upgrade the connection to WebSocket"},
       {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
        L"Server sent a wrong Sec-WebSocket-Accept key"},
       {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n",
        L"Server chose an extension or subprotocol that was not offered"},
       {"SSH-2.0-OpenSSH\r\n\r\n", L"Invalid HTTP response to the upgrade request"},
   };
   for (const Case &c : cases)
   {
      std::wstring reason;
      EXPECT_EQ(CheckUpgradeResponse(c.head, key, &reason), c.reason == nullptr) << c.head;
      if (c.reason != nullptr)
      {
         EXPECT_EQ(reason, c.reason) << c.head;
      }
   }
}

TEST(WebSocketClient, RefusesHeadersThatWouldBreakTheRequest)
{
   WebSocketClient client("ws://127.0.0.1/");
   EXPECT_TRUE(client.addHeader("Authorization", "Bearer abc"));
   EXPECT_FALSE(client.addHeader("X-Evil", "a\r\nHost: elsewhere"));
   EXPECT_FALSE(client.addHeader("Bad Name", "v"));
   EXPECT_FALSE(client.addHeader("", "v"));
}

// The python3-websockets server, started once for all tests below.
class WebSocketPeer : public ::testing::Test
{
 protected:
   // Makes the certificates first, since the server gets their folder as an argument, then waits
   // up to 30 seconds for the server to write its two ports to a file.
   static void SetUpTestSuite()
   {
      s_folder = new TempFolder("ovwsclient-" + std::to_string(getpid()));
      std::string certs = s_folder->path() + "/certs";
      std::string ports = s_folder->path() + "/ports";
      ASSERT_EQ(system(("bash " TEST_CERTS_SCRIPT " " + certs).c_str()), 0);
      s_caFile = certs + "/server.crt";
      // exec replaces the shell that popen() starts, so pclose() waits for the timeout command
      // itself, which ends the server after 300 seconds at the latest.
      std::string command = "exec timeout 300 /usr/bin/python3 " WEBSOCKET_TEST_SERVER " " + ports + " " + certs;
      s_server = popen(command.c_str(), "w");
      ASSERT_NE(s_server, nullptr);
      auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (std::chrono::steady_clock::now() < giveUp)
      {
         // The file is opened afresh each round because it may not exist yet. Only when both
         // numbers can be read does the setup end.
         std::ifstream in(ports);
         if (in >> s_plainPort >> s_tlsPort)
            return;
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      FAIL() << "the WebSocket test server did not start";
   }
   static void TearDownTestSuite()
   {
      // The server goes before the folder that holds its certificates. s_server is still null when
      // the setup failed before starting it.
      if (s_server != nullptr)
         pclose(s_server);
      delete s_folder;
   }

   // The scheme changes only the prefix, while tls picks the port, so a caller that names a scheme
   // must pass the tls value that fits it.
   static std::string url(bool tls, const char *scheme = nullptr)
   {
      const char *prefix = (scheme != nullptr) ? scheme : (tls ? "wss" : "ws");
      return std::string(prefix) + "://127.0.0.1:" + std::to_string(tls ? s_tlsPort : s_plainPort) + "/events";
   }

   // Sends the header without which the server answers 403. The check is an EXPECT because ASSERT
   // cannot be used in a function that returns a value; after a failed connect the caller still
   // gets the client and its errorText().
   static std::unique_ptr<WebSocketClient> connected(bool tls, const char *scheme = nullptr)
   {
      auto client = std::make_unique<WebSocketClient>(url(tls, scheme).c_str(), s_caFile.c_str());
      client->addHeader("X-Test-Token", "secret");
      EXPECT_TRUE(client->connect(10000)) << client->errorText();
      return client;
   }

   static std::string text(const ByteStream &stream) { return std::string(reinterpret_cast<const char *>(stream.buffer()), stream.size()); }

   static TempFolder *s_folder;
   static FILE *s_server;
   static std::string s_caFile;
   static int s_plainPort;
   static int s_tlsPort;
};

TempFolder *WebSocketPeer::s_folder = nullptr;
FILE *WebSocketPeer::s_server = nullptr;
std::string WebSocketPeer::s_caFile;
int WebSocketPeer::s_plainPort = 0;
int WebSocketPeer::s_tlsPort = 0;

TEST_F(WebSocketPeer, ExchangesTextInTheClearAndOverTLSUnderEveryScheme)
{
   const std::pair<bool, const char *> schemes[] = {{false, "ws"}, {false, "http"}, {true, "wss"}, {true, "https"}};
   for (const auto &scheme : schemes)
   {
      auto client = connected(scheme.first, scheme.second);
      EXPECT_EQ(client->isTLS(), scheme.first);
      ASSERT_TRUE(client->sendText("h\xC3\xA9llo \"quoted\"\nline")) << scheme.second;
      ByteStream message;
      ASSERT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Text) << scheme.second << client->errorText();
      EXPECT_EQ(text(message), "echo: h\xC3\xA9llo \"quoted\"\nline");
   }
}

TEST_F(WebSocketPeer, LengthsBeyondSixteenBitsGoBothWays)
{
   auto client = connected(true);
   // 70000 is above 65535, the most a 16-bit length field holds, so a frame of this size needs the
   // 64-bit form. The echo adds six characters and comes back just as long.
   std::string big(70000, 'y');
   ASSERT_TRUE(client->sendText(big.c_str(), big.size()));
   ByteStream message;
   ASSERT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Text) << client->errorText();
   EXPECT_EQ(text(message), "echo: " + big);
   ASSERT_TRUE(client->sendText("big 100000"));
   ASSERT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Text) << client->errorText();
   // The same stream held the echo before; the exact size shows that a new message replaces the
   // old one and is not appended.
   EXPECT_EQ(message.size(), 100000u);
}

TEST_F(WebSocketPeer, ServerWithoutTheHeaderRefusesTheUpgrade)
{
   WebSocketClient client(url(false).c_str());
   EXPECT_FALSE(client.connect(10000));
   EXPECT_EQ(std::wstring(client.errorText()), L"Server refused the upgrade (HTTP status 403)");
}

TEST_F(WebSocketPeer, UntrustedCertificateIsRefused)
{
   WebSocketClient client(url(true).c_str());
   // With the header present, the missing CA file is the only thing left that can make the connect
   // fail.
   client.addHeader("X-Test-Token", "secret");
   EXPECT_FALSE(client.connect(10000));
   EXPECT_NE(std::wstring(client.errorText()).find(L"TLS handshake failed"), std::wstring::npos) << client.errorText();
}

TEST_F(WebSocketPeer, FragmentsAreJoinedIntoOneMessage)
{
   auto client = connected(false);
   ASSERT_TRUE(client->sendText("fragments"));
   ByteStream message;
   ASSERT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Text) << client->errorText();
   EXPECT_EQ(text(message), "fragmented message");
}

TEST_F(WebSocketPeer, ServerPingIsAnsweredWhileReading)
{
   auto client = connected(true);
   ASSERT_TRUE(client->sendText("ping"));
   ByteStream message;
   // The ping is handled inside readMessage(), which answers it and reads on, so the caller sees
   // only the text that follows.
   ASSERT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Text) << client->errorText();
   EXPECT_EQ(text(message), "pong received");
   EXPECT_TRUE(client->sendPing());
   ASSERT_TRUE(client->sendText("after"));
   // The pong to the client's own ping may arrive before this echo, and it must not be returned as
   // a message.
   ASSERT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Text) << client->errorText();
   EXPECT_EQ(text(message), "echo: after");
}

TEST_F(WebSocketPeer, ServerCloseGivesCodeAndReason)
{
   auto client = connected(false);
   ASSERT_TRUE(client->sendText("close"));
   ByteStream message;
   ASSERT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Closed);
   EXPECT_EQ(client->closeCode(), 4001);
   EXPECT_EQ(client->closeReason(), "going away now");
   EXPECT_TRUE(client->closeHandshakeCompleted());
   // A close by the server is not an error, so the text stays empty. From then on sending fails
   // and reading keeps returning Closed.
   EXPECT_STREQ(client->errorText(), L"");
   EXPECT_FALSE(client->sendText("too late"));
   EXPECT_EQ(client->readMessage(&message, 100), WebSocketReadStatus::Closed);
}

TEST_F(WebSocketPeer, ClientCloseIsAnsweredByTheServer)
{
   auto client = connected(true);
   ASSERT_TRUE(client->sendClose(WS_CLOSE_NORMAL, "done"));
   ByteStream message;
   // sendClose() only sends the client's half. The read is needed to take in the server's answer,
   // which completes the close handshake.
   ASSERT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Closed);
   EXPECT_EQ(client->closeCode(), WS_CLOSE_NORMAL);
   EXPECT_TRUE(client->closeHandshakeCompleted());
}

TEST_F(WebSocketPeer, ReadTimesOutAndTheConnectionStaysUsable)
{
   auto client = connected(false);
   ASSERT_TRUE(client->sendText("silence"));
   ByteStream message;
   // A time-out is not an end: the connection keeps its state and the next exchange works as
   // before.
   EXPECT_EQ(client->readMessage(&message, 200), WebSocketReadStatus::Timeout);
   ASSERT_TRUE(client->sendText("still there"));
   ASSERT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Text) << client->errorText();
   EXPECT_EQ(text(message), "echo: still there");
}

TEST_F(WebSocketPeer, MessageAboveTheLimitEndsTheConnection)
{
   auto client = connected(false);
   client->setMaxMessageSize(1000);
   ASSERT_TRUE(client->sendText("big 5000"));
   ByteStream message;
   EXPECT_EQ(client->readMessage(&message, 10000), WebSocketReadStatus::Closed);
   // The client itself ends the connection here, and closeCode() gives the code it chose. Nothing
   // of the 5000 bytes is handed to the caller.
   EXPECT_EQ(client->closeCode(), WS_CLOSE_MESSAGE_TOO_BIG);
   EXPECT_EQ(message.size(), 0u);
}

TEST_F(WebSocketPeer, CloseFromAnotherThreadEndsABlockedRead)
{
   auto client = connected(true);
   // Starts as a value the test does not expect, so a read that never stored its result would
   // show. It needs no atomic, being read only after the join; reading does, as it is polled while
   // the thread runs.
   WebSocketReadStatus status = WebSocketReadStatus::Text;
   std::atomic<bool> reading{false};
   std::thread reader(
       [&]
       {
          ByteStream message;
          reading = true;
          status = client->readMessage(&message, 60000);
       });
   auto started = std::chrono::steady_clock::now();
   while (!reading)
      std::this_thread::yield();
   // Gives the reader time to block; it must come back just the same if
   // it had not yet.
   std::this_thread::sleep_for(std::chrono::milliseconds(100));
   client->sendClose(WS_CLOSE_GOING_AWAY);
   client->disconnect();
   reader.join();
   EXPECT_EQ(status, WebSocketReadStatus::Closed);
   // The read's own time-out is 60 seconds, so coming back within 30 shows that the close ended
   // it.
   EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// Answers the upgrade properly, then sends frames as given, and waits for
// the client to go.
class RawFrameServer
{
 public:
   explicit RawFrameServer(std::string frames) : m_frames(std::move(frames))
   {
      m_listener = ListenOnLoopback(&m_port);
      m_thread = std::thread([this] { serve(); });
   }
   // The shutdown wakes an accept() that no client reached. Tests declare the server before the
   // client, so the client is destroyed first and its leaving ends the last loop of serve().
   ~RawFrameServer()
   {
      shutdown(m_listener, SHUT_RDWR);
      m_thread.join();
      close(m_listener);
   }
   std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/"; }

 private:
   void serve()
   {
      int s = accept(m_listener, nullptr, nullptr);
      if (s < 0)
         return;
      // Bounds each recv() to 10 seconds, so a client that stays silent and connected cannot hold
      // up the join in the destructor.
      timeval bound = {10, 0};
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
      std::string request;
      char buffer[4096];
      ssize_t n;
      // The request may arrive in pieces cut anywhere, even inside the blank line, so the whole
      // text so far is searched each time.
      while ((request.find("\r\n\r\n") == std::string::npos) && ((n = recv(s, buffer, sizeof(buffer), 0)) > 0))
         request.append(buffer, static_cast<size_t>(n));
      // 19 is the length of "Sec-WebSocket-Key: ", so keyStart points at the key itself.
      size_t keyStart = request.find("Sec-WebSocket-Key: ") + 19;
      std::string key = request.substr(keyStart, request.find("\r\n", keyStart) - keyStart);
      // The frames follow the response head in one send, so the client may receive both together
      // and must keep what comes after the blank line.
      std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                           WebSocketAcceptKey(key) + "\r\n\r\n" + m_frames;
      send(s, answer.data(), answer.size(), MSG_NOSIGNAL);
      // Reads until the client leaves. Closing with unread data would reset the connection, and
      // the client could lose frames it had not read yet.
      while (recv(s, buffer, sizeof(buffer), 0) > 0)
         ;
      close(s);
   }

   std::string m_frames;
   int m_listener;
   uint16_t m_port = 0;
   std::thread m_thread;
};

TEST(WebSocketClientFrames, HostileFramesEndTheConnectionWithTheirCode)
{
   // The strings get explicit lengths because frames hold zero bytes, and the "a" stands apart
   // because "\x01a" would be read as the single byte 0x1A. In the second case 0x8000 bytes arrive
   // and the next header announces 0xFF8000 more, together 0x1000000 against a limit of 0x10000.
   // The long ping announces 128 bytes, where a control frame may hold 125.
   struct Case
   {
      const char *what;
      std::string frames;
      uint16_t code;
   } cases[] = {
       {"length of 2^62", std::string("\x81\x7F\x40\0\0\0\0\0\0\0", 10), WS_CLOSE_MESSAGE_TOO_BIG},
       {"fragments past the limit",
        std::string("\x01\x7E\x80\0", 4) + std::string(0x8000, 'a') + std::string("\x00\x7F\0\0\0\0\0\xFF\x80\0", 10),
        WS_CLOSE_MESSAGE_TOO_BIG},
       {"masked", std::string("\x81\x81\1\2\3\4a", 7), WS_CLOSE_PROTOCOL_ERROR},
       {"reserved bit", std::string("\xC1\x01", 2) + "a", WS_CLOSE_PROTOCOL_ERROR},
       {"continuation first", std::string("\x80\x01", 2) + "a", WS_CLOSE_PROTOCOL_ERROR},
       {"fragmented ping", std::string("\x09\x01", 2) + "a", WS_CLOSE_PROTOCOL_ERROR},
       {"long ping", std::string("\x89\x7E\0\x80", 4) + std::string(128, 'p'), WS_CLOSE_PROTOCOL_ERROR},
       {"unknown opcode", std::string("\x83\x01", 2) + "a", WS_CLOSE_PROTOCOL_ERROR},
       {"text inside a message", std::string("\x01\x01", 2) + "a" + std::string("\x81\x01", 2) + "b", WS_CLOSE_PROTOCOL_ERROR},
   };
   for (const Case &c : cases)
   {
      RawFrameServer server(c.frames);
      WebSocketClient client(server.url().c_str());
      client.setMaxMessageSize(0x10000);
      ASSERT_TRUE(client.connect(10000)) << client.errorText();
      ByteStream message;
      EXPECT_EQ(client.readMessage(&message, 10000), WebSocketReadStatus::Closed) << c.what;
      EXPECT_EQ(client.closeCode(), c.code) << c.what;
   }
}

TEST(WebSocketClientFrames, PingBetweenFragmentsAndCloseWithoutCode)
{
   // Text "ab" without the final bit, an empty ping, the final piece "c", then a close with no
   // payload. The ping must not disturb the message being joined, and the missing code is reported
   // as WS_CLOSE_NO_STATUS.
   std::string frames =
       std::string("\x01\x02", 2) + "ab" + std::string("\x89\x00", 2) + std::string("\x80\x01", 2) + "c" + std::string("\x88\x00", 2);
   RawFrameServer server(frames);
   WebSocketClient client(server.url().c_str());
   ASSERT_TRUE(client.connect(10000)) << client.errorText();
   ByteStream message;
   ASSERT_EQ(client.readMessage(&message, 10000), WebSocketReadStatus::Text) << client.errorText();
   EXPECT_EQ(std::string(reinterpret_cast<const char *>(message.buffer()), message.size()), "abc");
   EXPECT_EQ(client.readMessage(&message, 10000), WebSocketReadStatus::Closed);
   EXPECT_EQ(client.closeCode(), WS_CLOSE_NO_STATUS);
   EXPECT_TRUE(client.closeHandshakeCompleted());
}

TEST(WebSocketClientFrames, ClosePayloadKeepsWholeCharacters)
{
   std::string reason = std::string(122, 'r') + "\xC3\xA9"; // the é would straddle the 125-byte bound
   std::string payload = WebSocketClosePayload(1001, reason.c_str());
   // Two code bytes, 122 letters and the two bytes of the last character make 126. Cutting at 125
   // would leave half a character, so all of it goes: 2 + 122 = 124.
   EXPECT_EQ(payload.size(), 124u);
   // The code goes first, high byte first: 1001 is 0x03E9.
   EXPECT_EQ(payload.substr(0, 2), std::string("\x03\xE9", 2));
}
} // namespace
