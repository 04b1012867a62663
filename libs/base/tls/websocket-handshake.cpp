// The client's side of the WebSocket upgrade: the request with the caller's
// headers, and the checks on the server's answer that make sure the server
// really speaks WebSocket to this client (its accept key proves it read
// this request's key, not a cached or forged answer).
#include "websocket-protocol.h"

#include <ovbase64.h>
#include <ovtypes.h>

#include <openssl/sha.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <strings.h>

static const char s_acceptGUID[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string WebSocketAcceptKey(const std::string &key)
{
   std::string input = key + s_acceptGUID;
   unsigned char digest[SHA_DIGEST_LENGTH];
   SHA1(reinterpret_cast<const unsigned char *>(input.data()), input.size(), digest);
   char *encoded = Base64Encode(digest, sizeof(digest));
   std::string accept(encoded);
   MemFree(encoded);
   return accept;
}

std::string BuildUpgradeRequest(const WebSocketURL &url, const std::string &key,
                                const std::vector<std::pair<std::string, std::string>> &headers)
{
   std::string host = (url.host.find(':') != std::string::npos) ? "[" + url.host + "]" : url.host;
   if (url.port != (url.tls ? 443 : 80))
      host += ":" + std::to_string(url.port);
   std::string request = "GET " + url.resource + " HTTP/1.1\r\n";
   request += "Host: " + host + "\r\n";
   request += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
   request += "Sec-WebSocket-Key: " + key + "\r\n";
   request += "Sec-WebSocket-Version: 13\r\n";
   for (const auto &header : headers)
      request += header.first + ": " + header.second + "\r\n";
   request += "\r\n";
   return request;
}

namespace
{
std::string Trimmed(const std::string &text)
{
   size_t start = text.find_first_not_of(" \t");
   if (start == std::string::npos)
      return std::string();
   size_t end = text.find_last_not_of(" \t");
   return text.substr(start, end - start + 1);
}

// Whether a comma-separated header value lists token (any case).
bool ListsToken(const std::string &value, const char *token)
{
   size_t start = 0;
   while (start <= value.size())
   {
      size_t comma = value.find(',', start);
      std::string item = Trimmed(value.substr(start, comma - start));
      if (strcasecmp(item.c_str(), token) == 0)
         return true;
      if (comma == std::string::npos)
         break;
      start = comma + 1;
   }
   return false;
}

struct ResponseHead
{
   int status = 0;
   std::vector<std::pair<std::string, std::string>> headers;

   const std::string *find(const char *name) const
   {
      for (const auto &header : headers)
         if (strcasecmp(header.first.c_str(), name) == 0)
            return &header.second;
      return nullptr;
   }
};

bool ParseResponseHead(const std::string &head, ResponseHead *response)
{
   size_t lineEnd = head.find("\r\n");
   if ((lineEnd == std::string::npos) || (head.compare(0, 5, "HTTP/") != 0))
      return false;
   std::string statusLine = head.substr(0, lineEnd);
   size_t space = statusLine.find(' ');
   if ((space == std::string::npos) || (statusLine.size() < space + 4) || !isdigit(statusLine[space + 1]) ||
       !isdigit(statusLine[space + 2]) || !isdigit(statusLine[space + 3]))
      return false;
   response->status = atoi(statusLine.c_str() + space + 1);
   size_t start = lineEnd + 2;
   while (true)
   {
      size_t end = head.find("\r\n", start);
      if ((end == std::string::npos) || (end == start))
         break;
      std::string line = head.substr(start, end - start);
      size_t colon = line.find(':');
      if ((colon != std::string::npos) && (colon > 0))
         response->headers.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
      start = end + 2;
   }
   return true;
}
} // namespace

bool CheckUpgradeResponse(const std::string &head, const std::string &key, std::wstring *reason)
{
   ResponseHead response;
   if (!ParseResponseHead(head, &response))
   {
      *reason = L"Invalid HTTP response to the upgrade request";
      return false;
   }
   if (response.status != 101)
   {
      wchar_t text[96];
      swprintf(text, 96, L"Server refused the upgrade (HTTP status %d)", response.status);
      *reason = text;
      return false;
   }
   const std::string *upgrade = response.find("Upgrade");
   const std::string *connection = response.find("Connection");
   if ((upgrade == nullptr) || !ListsToken(*upgrade, "websocket") || (connection == nullptr) || !ListsToken(*connection, "upgrade"))
   {
      *reason = L"Server did not upgrade the connection to WebSocket";
      return false;
   }
   const std::string *accept = response.find("Sec-WebSocket-Accept");
   if ((accept == nullptr) || (*accept != WebSocketAcceptKey(key)))
   {
      *reason = L"Server sent a wrong Sec-WebSocket-Accept key";
      return false;
   }
   if ((response.find("Sec-WebSocket-Extensions") != nullptr) || (response.find("Sec-WebSocket-Protocol") != nullptr))
   {
      *reason = L"Server chose an extension or subprotocol that was not offered";
      return false;
   }
   return true;
}
