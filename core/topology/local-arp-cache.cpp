// The server host's own ARP cache, read from the kernel with only the resolved neighbours kept.
#include "ovcore-topology-local.h"

#include <ovlog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <net/if_arp.h>

// One line per neighbour: address, hardware type, flags, MAC address, mask,
// device. Entries still being resolved have no ATF_COM flag and an all-zero
// address.
static ArpEntry *ParseProcArpLine(const char *line)
{
   char ipText[64], macText[64], device[IF_NAMESIZE + 1];
   unsigned int hardwareType, flags;
   if (sscanf(line, "%63s 0x%x 0x%x %63s %*s %16s", ipText, &hardwareType, &flags, macText, device) != 5)
      return nullptr;
   if (!(flags & ATF_COM))
      return nullptr;
   InetAddress address = InetAddress::parse(ipText);
   MacAddress mac = MacAddress::parse(macText);
   if (!address.isValid() || !mac.isValid())
      return nullptr;
   return new ArpEntry(if_nametoindex(device), address, mac);
}

std::shared_ptr<ArpCache> GetArpCacheFrom(const char *arpTableFile, uint16_t agentPort)
{
   FILE *file = fopen(arpTableFile, "r");
   if (file == nullptr)
   {
      char error[256];
      ovlog_write_tag(OVLOG_ERROR, L"topology.arp", L"Cannot read ARP table %hs (%hs)", arpTableFile, strerror_r(errno, error, sizeof(error)));
      return LocalAgentArpCache(agentPort);
   }
   auto cache = std::make_shared<ArpCache>();
   char line[256];
   bool header = true;
   while (fgets(line, sizeof(line), file) != nullptr)
   {
      if (header)
      {
         header = false;
         continue;
      }
      ArpEntry *entry = ParseProcArpLine(line);
      if (entry != nullptr)
         cache->addEntry(entry);
   }
   fclose(file);
   return cache;
}

std::shared_ptr<ArpCache> GetLocalArpCache()
{
   return GetArpCacheFrom("/proc/net/arp", LOCAL_AGENT_PORT);
}
