// The server host's own interfaces, each with its type, MAC address and all its addresses.
#include "ovcore-topology-local.h"

#include <ovsrvndd.h>

#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

#define IFTYPE_ETHERNET_CSMACD 6
#define IFTYPE_SOFTWARE_LOOPBACK 24

static int PrefixLength(const struct sockaddr *netmask)
{
   if (netmask == nullptr)
      return 0;
   const uint8_t *bytes;
   size_t length;
   if (netmask->sa_family == AF_INET)
   {
      bytes = reinterpret_cast<const uint8_t *>(&reinterpret_cast<const struct sockaddr_in *>(netmask)->sin_addr);
      length = 4;
   }
   else
   {
      bytes = reinterpret_cast<const struct sockaddr_in6 *>(netmask)->sin6_addr.s6_addr;
      length = 16;
   }
   int bits = 0;
   for (size_t i = 0; i < length; i++)
      bits += __builtin_popcount(bytes[i]);
   return bits;
}

// getifaddrs gives one entry per address and one AF_PACKET entry per link,
// in no promised order: the record of an interface collects all of them.
static InterfaceInfo *RecordFor(InterfaceList *list, const struct ifaddrs *entry)
{
   uint32_t ifIndex = if_nametoindex(entry->ifa_name);
   if (ifIndex == 0)
      return nullptr;
   InterfaceInfo *info = list->findByIfIndex(ifIndex);
   if (info != nullptr)
      return info;
   info = new InterfaceInfo(ifIndex);
   mbstowcs(info->name, entry->ifa_name, 255);
   wcscpy(info->description, info->name);
   info->type = (entry->ifa_flags & IFF_LOOPBACK) ? IFTYPE_SOFTWARE_LOOPBACK : IFTYPE_ETHERNET_CSMACD;
   list->add(info);
   return info;
}

InterfaceList *GetLocalInterfaceList()
{
   struct ifaddrs *addresses;
   if (getifaddrs(&addresses) != 0)
      return nullptr;
   auto list = new InterfaceList();
   for (const struct ifaddrs *entry = addresses; entry != nullptr; entry = entry->ifa_next)
   {
      if (entry->ifa_addr == nullptr)
         continue;
      int family = entry->ifa_addr->sa_family;
      if ((family != AF_INET) && (family != AF_INET6) && (family != AF_PACKET))
         continue;
      InterfaceInfo *info = RecordFor(list, entry);
      if (info == nullptr)
         continue;
      if (family == AF_PACKET)
      {
         const auto *link = reinterpret_cast<const struct sockaddr_ll *>(entry->ifa_addr);
         if (link->sll_halen == sizeof(info->macAddr))
            memcpy(info->macAddr, link->sll_addr, sizeof(info->macAddr));
         continue;
      }
      InetAddress address = InetAddress::createFromSockaddr(entry->ifa_addr);
      address.setMaskBits(PrefixLength(entry->ifa_netmask));
      info->ipAddrList.add(address);
   }
   freeifaddrs(addresses);
   return list;
}
