// Feeds arbitrary server bytes to the WebSocket client: a loopback server
// of this program answers the upgrade properly and then sends the input as
// the stream of frames, and closes. The client must end in Closed, never
// hand out a message above its limit or a close reason above what a
// control frame holds, nor more bytes than the server sent. The input is
// also checked as the head of an upgrade response.
#include "../../tests/loopback-socket.h"
#include "../websocket-protocol.h"

#include <ovwebsocket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
constexpr size_t MAX_MESSAGE_SIZE = 4096;

std::string ReadRequestHead(int s)
{
   std::string head;
   char c;
   while ((head.size() < 16384) && (head.find("\r\n\r\n") == std::string::npos) && (recv(s, &c, 1, 0) == 1))
      head.push_back(c);
   return head;
}

std::string RequestKey(const std::string &head)
{
   static const char name[] = "Sec-WebSocket-Key: ";
   size_t start = head.find(name);
   if (start == std::string::npos)
      return std::string();
   start += sizeof(name) - 1;
   return head.substr(start, head.find("\r\n", start) - start);
}

void WriteAll(int s, const void *data, size_t size)
{
   const char *p = static_cast<const char *>(data);
   while (size > 0)
   {
      ssize_t written = send(s, p, size, MSG_NOSIGNAL);
      if (written <= 0)
         return;
      p += written;
      size -= static_cast<size_t>(written);
   }
}

// Answers one client: the upgrade, then the frames, then the end of the
// stream; reads what the client sends back until it goes, so that no reset
// takes away bytes the client has not read yet.
void Serve(int listener, const uint8_t *data, size_t size)
{
   int s = accept(listener, nullptr, nullptr);
   if (s < 0)
      return;
   std::string key = RequestKey(ReadRequestHead(s));
   std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                        WebSocketAcceptKey(key) + "\r\n\r\n";
   WriteAll(s, answer.data(), answer.size());
   WriteAll(s, data, size);
   shutdown(s, SHUT_WR);
   char sink[4096];
   while (recv(s, sink, sizeof(sink), 0) > 0)
      ;
   close(s);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static uint16_t port = 0;
   static int listener = ListenOnLoopback(&port, 16);

   std::wstring reason;
   CheckUpgradeResponse(std::string(reinterpret_cast<const char *>(data), size), "dGhlIHNhbXBsZSBub25jZQ==", &reason);

   std::thread server(Serve, listener, data, size);
   char url[64];
   snprintf(url, sizeof(url), "ws://127.0.0.1:%u/events", port);
   WebSocketClient client(url);
   client.setMaxMessageSize(MAX_MESSAGE_SIZE);
   size_t received = 0;
   if (client.connect(10000))
   {
      ByteStream message;
      WebSocketReadStatus status;
      while ((status = client.readMessage(&message, 10000)) != WebSocketReadStatus::Closed)
      {
         if (status == WebSocketReadStatus::Timeout)
            abort();
         if (message.size() > MAX_MESSAGE_SIZE)
            abort();
         received += message.size();
      }
      if ((received > size) || (client.closeReason().size() > WS_MAX_CONTROL_PAYLOAD - 2))
         abort();
   }
   client.disconnect();
   server.join();
   return 0;
}
