// The web API client of the launcher tests (see web-api-client.h): a
// request written whole on a fresh connection, the answer read until the
// server closes it.
#include "web-api-client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace
{
// A connected socket whose reads and writes give up after the time-out; -1
// when the server does not accept.
int Connect(const WebEndpoint &endpoint, int timeoutSeconds)
{
   int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (s < 0)
      return -1;
   timeval timeout = {timeoutSeconds, 0};
   setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
   setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_port = htons(endpoint.port);
   if (inet_pton(AF_INET, endpoint.address.c_str(), &address.sin_addr) != 1 ||
       connect(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
   {
      close(s);
      return -1;
   }
   return s;
}

bool SendAll(int s, const std::string &data)
{
   for (size_t sent = 0; sent < data.size();)
   {
      ssize_t n = send(s, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0)
         return false;
      sent += static_cast<size_t>(n);
   }
   return true;
}

// Everything the server sent until it closed the connection; empty after a
// time-out, since a cut answer proves nothing.
std::string ReceiveAll(int s)
{
   std::string data;
   char buffer[16384];
   for (;;)
   {
      ssize_t n = recv(s, buffer, sizeof(buffer), 0);
      if (n == 0)
         return data;
      if (n < 0)
         return std::string();
      data.append(buffer, static_cast<size_t>(n));
   }
}

WebReply ParseReply(const std::string &data)
{
   WebReply reply;
   size_t headerEnd = data.find("\r\n\r\n");
   if (data.rfind("HTTP/1.", 0) != 0 || headerEnd == std::string::npos)
      return reply;
   std::istringstream lines(data.substr(0, headerEnd));
   std::string line;
   std::getline(lines, line);
   reply.status = atoi(line.c_str() + line.find(' ') + 1);
   const std::string location = "location:";
   while (std::getline(lines, line))
   {
      if (strncasecmp(line.c_str(), location.c_str(), location.size()) != 0)
         continue;
      size_t start = line.find_first_not_of(' ', location.size());
      size_t end = line.find_last_not_of("\r ");
      if (start != std::string::npos && end != std::string::npos && end >= start)
         reply.location = line.substr(start, end - start + 1);
   }
   reply.body = data.substr(headerEnd + 4);
   return reply;
}

std::string JsonQuoted(const std::string &text)
{
   std::string quoted = "\"";
   for (char c : text)
      quoted += ((c == '"') || (c == '\\')) ? std::string("\\") + c : std::string(1, c);
   return quoted + "\"";
}

uint32_t IdLocatedAfter(const WebReply &reply, const std::string &prefix)
{
   size_t at = reply.location.rfind(prefix);
   return (at == std::string::npos) ? 0 : static_cast<uint32_t>(strtoul(reply.location.c_str() + at + prefix.size(), nullptr, 10));
}
} // namespace

WebReply WebRequest(const WebEndpoint &endpoint, const std::string &method, const std::string &path, const std::string &token,
                    const std::string &body, int timeoutSeconds)
{
   int s = Connect(endpoint, timeoutSeconds);
   if (s < 0)
      return WebReply();
   std::string request =
       method + " " + path + " HTTP/1.1\r\nHost: " + endpoint.address + ":" + std::to_string(endpoint.port) + "\r\nConnection: close\r\n";
   if (!token.empty())
      request += "Authorization: Bearer " + token + "\r\n";
   if (!body.empty() || method == "POST")
      request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
   request += "\r\n" + body;
   WebReply reply = SendAll(s, request) ? ParseReply(ReceiveAll(s)) : WebReply();
   close(s);
   return reply;
}

uint16_t LoggedWebApiPort(const std::string &log)
{
   const std::string text = "Web API initialized on ";
   size_t at = log.rfind(text);
   if (at == std::string::npos)
      return 0;
   size_t end = log.find('\n', at);
   std::string line = log.substr(at, (end == std::string::npos) ? std::string::npos : end - at);
   return static_cast<uint16_t>(atoi(line.c_str() + line.rfind(':') + 1));
}

std::string InitialAdminPassword(const std::string &initOutput)
{
   const std::string label = "Password: ";
   size_t start = initOutput.find(label);
   if (start == std::string::npos)
      return std::string();
   start += label.size();
   return initOutput.substr(start, initOutput.find_first_of("\n\033", start) - start);
}

std::string WebLogin(const WebEndpoint &endpoint, const std::string &password)
{
   return WebLoginAs(endpoint, "admin", password);
}

std::string WebLoginAs(const WebEndpoint &endpoint, const std::string &login, const std::string &password)
{
   WebReply reply =
       WebRequest(endpoint, "POST", "/v1/login", "", "{\"username\":" + JsonQuoted(login) + ",\"password\":" + JsonQuoted(password) + "}");
   const std::string key = "\"token\": \"";
   size_t start = reply.body.find(key);
   if (reply.status != 201 || start == std::string::npos)
      return std::string();
   start += key.size();
   return reply.body.substr(start, reply.body.find('"', start) - start);
}

uint32_t LocatedId(const WebReply &reply)
{
   return IdLocatedAfter(reply, "/v1/objects/");
}

uint32_t LocatedItemId(const WebReply &reply)
{
   return IdLocatedAfter(reply, "/data-collection/configuration/");
}
