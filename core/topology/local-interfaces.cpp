// The server host's own interfaces, each with its type, MAC address and all its addresses.
#include "ovcore-kernel-localhost.h"
#include "ovcore-topology-local.h"

#include <ovsrvndd.h>

#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <linux/if_packet.h>
#include <net/if.h>

#define IFTYPE_OTHER 1
#define IFTYPE_X25 5
#define IFTYPE_ETHERNET_CSMACD 6
#define IFTYPE_PPP 23
#define IFTYPE_SOFTWARE_LOOPBACK 24
#define IFTYPE_SLIP 28
#define IFTYPE_FRAME_RELAY 32
#define IFTYPE_IEEE80211 71
#define IFTYPE_TUNNEL 131
#define IFTYPE_IEEE1394 144
#define IFTYPE_INFINIBAND 199

// The link's hardware type (ARPHRD_*) as the interface type of the MIB.
// Devices without link-layer headers (tun, WireGuard) report ARPHRD_NONE
// and are tunnels.
static uint32_t InterfaceTypeOfHardware(uint16_t hardwareType)
{
   switch (hardwareType)
   {
   case ARPHRD_ETHER:
      return IFTYPE_ETHERNET_CSMACD;
   case ARPHRD_LOOPBACK:
      return IFTYPE_SOFTWARE_LOOPBACK;
   case ARPHRD_PPP:
      return IFTYPE_PPP;
   case ARPHRD_SLIP:
      return IFTYPE_SLIP;
   case ARPHRD_X25:
      return IFTYPE_X25;
   case ARPHRD_DLCI:
   case ARPHRD_FRAD:
      return IFTYPE_FRAME_RELAY;
   case ARPHRD_IEEE80211:
   case ARPHRD_IEEE80211_RADIOTAP:
      return IFTYPE_IEEE80211;
   case ARPHRD_IEEE1394:
      return IFTYPE_IEEE1394;
   case ARPHRD_INFINIBAND:
      return IFTYPE_INFINIBAND;
   case ARPHRD_TUNNEL:
   case ARPHRD_TUNNEL6:
   case ARPHRD_SIT:
   case ARPHRD_IPGRE:
   case ARPHRD_NONE:
      return IFTYPE_TUNNEL;
   default:
      return IFTYPE_OTHER;
   }
}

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

// From sysfs rather than the link's AF_PACKET entry: a link without a
// hardware address (a tun device) has no address in its entry at all.
static uint16_t HardwareTypeOf(const char *ifName)
{
   char path[64 + IF_NAMESIZE];
   snprintf(path, sizeof(path), "/sys/class/net/%s/type", ifName);
   FILE *file = fopen(path, "r");
   if (file == nullptr)
      return ARPHRD_VOID;
   unsigned int type = ARPHRD_VOID;
   if (fscanf(file, "%u", &type) != 1)
      type = ARPHRD_VOID;
   fclose(file);
   return static_cast<uint16_t>(type);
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
   info->type = InterfaceTypeOfHardware(HardwareTypeOf(entry->ifa_name));
   list->add(info);
   return info;
}

static InterfaceList *ReadHostInterfaces()
{
   struct ifaddrs *addresses;
   if (getifaddrs(&addresses) != 0)
      return nullptr;
   auto list = new InterfaceList();
   for (const struct ifaddrs *entry = addresses; entry != nullptr; entry = entry->ifa_next)
   {
      int family = (entry->ifa_addr != nullptr) ? entry->ifa_addr->sa_family : AF_UNSPEC;
      if ((family != AF_INET) && (family != AF_INET6) && (family != AF_PACKET) && (family != AF_UNSPEC))
         continue;
      InterfaceInfo *info = RecordFor(list, entry);
      if ((info == nullptr) || (family == AF_UNSPEC))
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

InterfaceList *GetLocalInterfaceList()
{
   InterfaceList *list = ReadHostInterfaces();
   return (list != nullptr) ? list : LocalAgentInterfaceList(LOCAL_AGENT_PORT);
}

// The server host's own address and the recognition of one come from this list.
static const bool s_localInterfaceReaderRegistered = (SetLocalInterfaceListReader(GetLocalInterfaceList), true);
