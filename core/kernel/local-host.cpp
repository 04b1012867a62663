// The server machine's own addresses, the recognition of one of them, and a short description
// of the system from its host name, kernel and architecture.
#include "ovcore-kernel-localhost.h"

#include <ovsrvndd.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

#include <memory>

#define IFTYPE_SOFTWARE_LOOPBACK 24

static LocalInterfaceListReader s_localInterfaceListReader = nullptr;

void SetLocalInterfaceListReader(LocalInterfaceListReader reader)
{
   s_localInterfaceListReader = reader;
}

InterfaceList *ReadLocalInterfaceList()
{
   return (s_localInterfaceListReader != nullptr) ? s_localInterfaceListReader() : nullptr;
}

static std::unique_ptr<InterfaceList> ReadLocalInterfaces()
{
   return std::unique_ptr<InterfaceList>(ReadLocalInterfaceList());
}

static bool IsUsableIPv4(uint32_t address)
{
   uint32_t firstOctet = address >> 24;
   return (address != 0) && (firstOctet != 127) && (firstOctet < 224) && ((address >> 16) != 0xA9FE);
}

static bool IsUsableIPv6(const uint8_t *address)
{
   static const uint8_t unspecified[16] = {};
   static const uint8_t loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
   if (!memcmp(address, unspecified, 16) || !memcmp(address, loopback, 16))
      return false;
   bool multicast = address[0] == 0xFF;
   bool linkLocal = (address[0] == 0xFE) && ((address[1] & 0xC0) == 0x80);
   return !multicast && !linkLocal;
}

static bool IsUsableLocalAddress(const InetAddress &address)
{
   if (address.getFamily() == AF_INET)
      return IsUsableIPv4(address.getAddressV4());
   if (address.getFamily() == AF_INET6)
      return IsUsableIPv6(address.getAddressV6());
   return false;
}

InetAddress FirstUsableLocalAddress(const InterfaceList &interfaces)
{
   for (int i = 0; i < interfaces.size(); i++)
   {
      const InterfaceInfo *info = interfaces.get(i);
      if (info->type == IFTYPE_SOFTWARE_LOOPBACK)
         continue;
      for (int j = 0; j < info->ipAddrList.size(); j++)
      {
         const InetAddress &address = info->ipAddrList.get(j);
         if (IsUsableLocalAddress(address))
            return address;
      }
   }
   return InetAddress();
}

String GetLocalIpAddress()
{
   std::unique_ptr<InterfaceList> interfaces = ReadLocalInterfaces();
   if (interfaces == nullptr)
      return String();
   InetAddress address = FirstUsableLocalAddress(*interfaces);
   return address.isValid() ? address.toString() : String();
}

bool IsLocalAddress(const InetAddress &address)
{
   std::unique_ptr<InterfaceList> interfaces = ReadLocalInterfaces();
   if (interfaces == nullptr)
      return false;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *info = interfaces->get(i);
      if (info->type == IFTYPE_SOFTWARE_LOOPBACK)
         continue;
      for (int j = 0; j < info->ipAddrList.size(); j++)
         if (info->ipAddrList.get(j).equals(address))
            return true;
   }
   return false;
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
