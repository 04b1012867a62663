// The server machine's own addresses, the recognition of one of them, and a short description
// of the system from its host name, kernel and architecture.
#include "ovcore-config-tools-localhost.h"

#include <ovtext.h>
#include <ovunicode.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <functional>

// Visits the addresses of interfaces that are up, loopback excluded; stops
// when the visitor returns true.
static bool VisitInterfaceAddresses(const std::function<bool(const InetAddress &)> &visitor)
{
   struct ifaddrs *list;
   if (getifaddrs(&list) != 0)
      return false;
   bool stopped = false;
   for (struct ifaddrs *entry = list; entry != nullptr && !stopped; entry = entry->ifa_next)
   {
      if (entry->ifa_addr == nullptr || !(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
         continue;
      InetAddress address = InetAddress::createFromSockaddr(entry->ifa_addr);
      if (address.isValid() && !address.isLoopback())
         stopped = visitor(address);
   }
   freeifaddrs(list);
   return stopped;
}

String GetLocalIpAddress()
{
   InetAddress chosen;
   // A link-local holder address cannot be tested after a crash, so it is
   // never recorded.
   VisitInterfaceAddresses(
       [&chosen](const InetAddress &address)
       {
          if (address.isLinkLocal() || address.isAnyLocal())
             return false;
          if (!chosen.isValid() || (chosen.getFamily() != AF_INET && address.getFamily() == AF_INET))
             chosen = address;
          return chosen.getFamily() == AF_INET;
       });
   return chosen.isValid() ? chosen.toString() : String();
}

bool IsLocalAddress(const InetAddress &address)
{
   return VisitInterfaceAddresses([&address](const InetAddress &local) { return local.equals(address); });
}

void GetServerSystemDescription(wchar_t *buffer, size_t size)
{
   if (size == 0)
      return;
   struct utsname info;
   if (uname(&info) != 0)
   {
      buffer[0] = 0;
      return;
   }
   char text[1024];
   snprintf(text, sizeof(text), "%s %s %s %s", info.nodename, info.sysname, info.release, info.machine);
   wchar_t *wide = WideStringFromUTF8String(text);
   wcslcpy(buffer, (wide != nullptr) ? wide : L"", size);
   MemFree(wide);
}
