// Parsers of the agent's network lists. They trust the agent's layout no
// further than the line: a short or odd line never reads past its end.
#include "agent-network-text.h"
#include "ovsrv-agent-network.h"

#include <ovlog.h>
#include <ovstrlist.h>

#include <algorithm>
#include <cwchar>

#define ARP_LINE_BUFFER_SIZE 256
#define ARP_MIN_LINE_LENGTH  20
#define ARP_MAC_LENGTH       12

static ArpEntry *ParseArpLine(const wchar_t *line)
{
   wchar_t buffer[ARP_LINE_BUFFER_SIZE];
   wcsncpy(buffer, line, ARP_LINE_BUFFER_SIZE - 1);
   buffer[ARP_LINE_BUFFER_SIZE - 1] = 0;
   if (wcslen(buffer) < ARP_MIN_LINE_LENGTH)
   {
      ovlog_debug_tag(L"agent.conn", 7, L"AgentConnection::getArpCache(): invalid line received from agent (\"%ls\")", line);
      return nullptr;
   }

   wchar_t *ipText = buffer + ARP_MAC_LENGTH;
   while (*ipText == L' ')
      ipText++;
   buffer[ARP_MAC_LENGTH] = 0;
   wchar_t *ifIndexText = wcschr(ipText, L' ');
   if (ifIndexText != nullptr)
      *ifIndexText++ = 0;
   uint32_t ifIndex = (ifIndexText != nullptr) ? static_cast<uint32_t>(wcstoul(ifIndexText, nullptr, 10)) : 0;
   return new ArpEntry(ifIndex, InetAddress::parse(ipText), MacAddress::parse(buffer));
}

std::shared_ptr<ArpCache> ParseAgentArpCache(const StringList &lines)
{
   auto cache = std::make_shared<ArpCache>();
   for (int i = 0; i < lines.size(); i++)
   {
      ArpEntry *entry = ParseArpLine(lines.get(i));
      if (entry != nullptr)
         cache->addEntry(entry);
   }
   return cache;
}

// The leading tokens fill destination, next hop and interface in turn, as
// long as a token is left over for the route type; metric and protocol
// follow the type when present.
static void ParseRouteLine(const wchar_t *line, ROUTE *route)
{
   StringList tokens = String(line).split(L" ");
   if (tokens.isEmpty())
      return;
   int leading = std::min(tokens.size() - 1, 3);
   if (leading >= 1)
      route->destination = ParsePrefixedAddress(tokens.get(0), 24, 24);
   if (leading >= 2)
      route->nextHop = InetAddress::parse(tokens.get(1));
   if (leading >= 3)
      route->ifIndex = static_cast<uint32_t>(wcstoul(tokens.get(2), nullptr, 10));
   if (tokens.size() > leading)
      route->routeType = static_cast<uint32_t>(wcstoul(tokens.get(leading), nullptr, 10));
   if (tokens.size() > leading + 1)
      route->metric = static_cast<uint32_t>(wcstoul(tokens.get(leading + 1), nullptr, 10));
   if (tokens.size() > leading + 2)
      route->protocol = static_cast<uint32_t>(wcstoul(tokens.get(leading + 2), nullptr, 10));
}

std::shared_ptr<RoutingTable> ParseAgentRoutingTable(const StringList &lines)
{
   auto table = std::make_shared<RoutingTable>(lines.size());
   for (int i = 0; i < lines.size(); i++)
   {
      ROUTE route = {};
      ParseRouteLine(lines.get(i), &route);
      table->add(route);
   }
   return table;
}
