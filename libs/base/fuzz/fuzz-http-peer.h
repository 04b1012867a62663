// A loopback HTTP server for the fuzz targets of HTTP clients: it answers
// every request, one connection at a time, with the status and body last
// set, and closes the connection. The request is read whole first
// (its head and the body its Content-Length gives), so that the client
// never meets a reset before it has read the answer.
//
// Thread-safety: set and url from the fuzzer's thread; the server runs on
// a thread of its own for the life of the process.
#pragma once

#include "../tests/loopback-socket.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FuzzHttpPeer
{
 public:
   FuzzHttpPeer()
   {
      m_listener = ListenOnLoopback(&m_port, 16);
      if (m_listener < 0)
         abort();
      std::thread(&FuzzHttpPeer::serve, this).detach();
   }

   void set(int status, const std::string &body)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_status = status;
      m_body = body;
   }

   // The base URL, "http://127.0.0.1:<port>".
   std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

 private:
   int m_listener;
   uint16_t m_port;
   std::mutex m_lock;
   int m_status = 200;
   std::string m_body;

   static size_t ContentLength(const std::string &head)
   {
      for (const char *name : {"\r\nContent-Length:", "\r\ncontent-length:"})
      {
         size_t at = head.find(name);
         if (at != std::string::npos)
            return strtoul(head.c_str() + at + strlen(name), nullptr, 10);
      }
      return 0;
   }

   static std::string ReadRequest(int s)
   {
      std::string request;
      char buffer[4096];
      size_t headEnd = std::string::npos;
      while (true)
      {
         if (headEnd == std::string::npos)
            headEnd = request.find("\r\n\r\n");
         if ((headEnd != std::string::npos) && (request.size() >= headEnd + 4 + ContentLength(request.substr(0, headEnd))))
            return request;
         ssize_t received = recv(s, buffer, sizeof(buffer), 0);
         if (received <= 0)
            return request;
         request.append(buffer, static_cast<size_t>(received));
      }
   }

   static void WriteAll(int s, const std::string &data)
   {
      size_t sent = 0;
      while (sent < data.size())
      {
         ssize_t written = send(s, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
         if (written <= 0)
            return;
         sent += static_cast<size_t>(written);
      }
   }

   void serve()
   {
      while (true)
      {
         int s = accept(m_listener, nullptr, nullptr);
         if (s < 0)
            continue;
         ReadRequest(s);
         std::string answer;
         {
            std::lock_guard<std::mutex> guard(m_lock);
            answer = "HTTP/1.1 " + std::to_string(m_status) + " Fuzz\r\nContent-Type: application/json\r\nContent-Length: " +
                     std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
         }
         WriteAll(s, answer);
         shutdown(s, SHUT_WR);
         char sink[4096];
         while (recv(s, sink, sizeof(sink), 0) > 0)
            ;
         close(s);
      }
   }
};

// An input of a target whose operations all ask the peer: the first byte's
// remainder by the number of operations picks the operation, its quotient
// the answer's status; the rest is the body every request gets.
struct FuzzPeerInput
{
   size_t operation;
   std::string body;
};

// False for an input without its first byte.
inline bool ServeFuzzInput(FuzzHttpPeer &peer, const uint8_t *data, size_t size, size_t operations, const std::vector<int> &statuses,
                           FuzzPeerInput *input)
{
   if (size < 1)
      return false;
   input->operation = data[0] % operations;
   input->body.assign(reinterpret_cast<const char *>(data) + 1, size - 1);
   peer.set(statuses[(data[0] / operations) % statuses.size()], input->body);
   return true;
}
