// Where a WebSocket URL connects: http and https name the same server's
// endpoints as ws and wss do, so services that give one base URL for their
// REST and event stream can hand it over unchanged.
#include "websocket-protocol.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
struct Scheme
{
   const char *prefix;
   bool tls;
   uint16_t defaultPort;
};

const Scheme s_schemes[] = {
    {"ws://", false, 80},
    {"wss://", true, 443},
    {"http://", false, 80},
    {"https://", true, 443},
};

const Scheme *FindScheme(const char *url)
{
   for (const Scheme &scheme : s_schemes)
      if (strncasecmp(url, scheme.prefix, strlen(scheme.prefix)) == 0)
         return &scheme;
   return nullptr;
}

bool ParsePort(const std::string &text, uint16_t *port)
{
   if (text.empty() || (text.size() > 5) || (text.find_first_not_of("0123456789") != std::string::npos))
      return false;
   unsigned long value = strtoul(text.c_str(), nullptr, 10);
   if ((value == 0) || (value > 65535))
      return false;
   *port = static_cast<uint16_t>(value);
   return true;
}

// host, [v6] or either with ":port"; no user information.
bool ParseAuthority(const std::string &authority, uint16_t defaultPort, WebSocketURL *parsed)
{
   if (authority.empty() || (authority.find('@') != std::string::npos))
      return false;
   std::string portText;
   if (authority[0] == '[')
   {
      size_t end = authority.find(']');
      if ((end == std::string::npos) || (end == 1))
         return false;
      parsed->host = authority.substr(1, end - 1);
      if (end + 1 < authority.size())
      {
         if (authority[end + 1] != ':')
            return false;
         portText = authority.substr(end + 2);
         if (portText.empty())
            return false;
      }
   }
   else
   {
      size_t colon = authority.find(':');
      parsed->host = authority.substr(0, colon);
      if (colon != std::string::npos)
      {
         portText = authority.substr(colon + 1);
         if (portText.empty())
            return false;
      }
   }
   if (parsed->host.empty())
      return false;
   parsed->port = defaultPort;
   return portText.empty() || ParsePort(portText, &parsed->port);
}
} // namespace

bool ParseWebSocketURL(const char *url, WebSocketURL *parsed)
{
   if (url == nullptr)
      return false;
   const Scheme *scheme = FindScheme(url);
   if (scheme == nullptr)
      return false;
   std::string rest(url + strlen(scheme->prefix));
   // Spaces and control characters would change the request line.
   for (char c : rest)
      if ((static_cast<unsigned char>(c) <= 0x20) || (c == 0x7F))
         return false;
   size_t pathStart = rest.find_first_of("/?#");
   if (!ParseAuthority(rest.substr(0, pathStart), scheme->defaultPort, parsed))
      return false;
   parsed->tls = scheme->tls;
   std::string resource = (pathStart == std::string::npos) ? std::string() : rest.substr(pathStart);
   resource = resource.substr(0, resource.find('#'));
   if (resource.empty() || (resource[0] != '/'))
      resource.insert(0, "/");
   parsed->resource = resource;
   return true;
}
