// The generic driver's ARP cache over SNMP: ipNetToPhysicalTable for both address families,
// else the older IPv4-only ipNetToMediaTable; entries without a hardware address are skipped.
#include "ndd-generic.h"

#include <ovlog.h>
#include <ovsrv-arp-cache.h>
#include <ovsrvndd.h>

#include <algorithm>

namespace
{
const uint32_t OID_IP_NET_TO_PHYSICAL_PHYS_ADDRESS[] = {1, 3, 6, 1, 2, 1, 4, 35, 1, 4};
const uint32_t OID_IP_NET_TO_MEDIA_PHYS_ADDRESS[] = {1, 3, 6, 1, 2, 1, 4, 22, 1, 2};

// Rows without a hardware address (incomplete entries) say nothing.
bool TakeMacAddress(const SNMP_Variable &v, MacAddress *macAddr)
{
   BYTE bytes[MAC_ADDR_MAX_LENGTH];
   size_t length = v.getRawValue(bytes, MAC_ADDR_MAX_LENGTH);
   if (std::all_of(bytes, bytes + length, [](BYTE b) { return b == 0; }))
      return false;
   *macAddr = MacAddress(bytes, length);
   return true;
}

// ipNetToPhysicalTable: index = ifIndex, address type, [length], address.
void TakeNetToPhysicalEntry(const SNMP_Variable &v, ArpCache *cache)
{
   static const size_t EXPECTED_LENGTH[] = {4, 16, 8, 20};
   MacAddress macAddr;
   if (!TakeMacAddress(v, &macAddr))
      return;
   const SNMP_ObjectId &name = v.getName();
   uint32_t type = name.getElement(11);
   size_t start = 0;
   if (name.length() > 11 && type >= 1 && type <= 4)
   {
      size_t expected = EXPECTED_LENGTH[type - 1];
      if (name.length() == 12 + expected)
         start = 12;
      else if (name.length() == 13 + expected && name.getElement(12) == expected)
         start = 13;
   }
   if (start == 0)
   {
      ovlog_debug_tag(DEBUG_TAG_NDD, 7, L"HandlerArpIpNetToPhysical: unexpected index format in OID %ls", name.toString().cstr());
      return;
   }
   size_t addressBytes = (type == 1 || type == 3) ? 4 : 16;
   cache->addEntry(
       new ArpEntry(name.getElement(10), InetAddressFromElements(name.value() + start, name.length() - start, addressBytes), macAddr));
}

// ipNetToMediaTable: index = ifIndex, IPv4 address.
void TakeNetToMediaEntry(const SNMP_Variable &v, ArpCache *cache)
{
   MacAddress macAddr;
   if (!TakeMacAddress(v, &macAddr))
      return;
   const SNMP_ObjectId &name = v.getName();
   size_t length = name.length();
   uint32_t address = 0;
   for (size_t i = (length >= 4) ? length - 4 : 0; i < length; i++)
      address = (address << 8) | (name.getElement(i) & 0xFF);
   uint32_t ifIndex = (length >= 5) ? name.getElement(length - 5) : 0;
   cache->addEntry(new ArpEntry(ifIndex, InetAddress(address), macAddr));
}

uint32_t WalkArpTable(SNMP_Transport *transport, const uint32_t *root, size_t rootLength, void (*take)(const SNMP_Variable &, ArpCache *),
                      ArpCache *cache)
{
   return SnmpWalk(
       transport, root, rootLength,
       [take, cache](SNMP_Variable *v) -> uint32_t
       {
          take(*v, cache);
          return SNMP_ERR_SUCCESS;
       },
       false, true);
}
} // namespace

std::shared_ptr<ArpCache> NetworkDeviceDriver::getArpCache(DeviceContext *context, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return std::shared_ptr<ArpCache>();

   auto cache = std::make_shared<ArpCache>();
   uint32_t rc = WalkArpTable(transport, OID_IP_NET_TO_PHYSICAL_PHYS_ADDRESS, OidLength(OID_IP_NET_TO_PHYSICAL_PHYS_ADDRESS),
                              TakeNetToPhysicalEntry, cache.get());
   if (rc == SNMP_ERR_ABORTED)
      return std::shared_ptr<ArpCache>();
   if (rc != SNMP_ERR_SUCCESS || cache->size() == 0)
   {
      // Older agents have only the IPv4 table that ipNetToPhysicalTable replaced.
      cache = std::make_shared<ArpCache>();
      if (WalkArpTable(transport, OID_IP_NET_TO_MEDIA_PHYS_ADDRESS, OidLength(OID_IP_NET_TO_MEDIA_PHYS_ADDRESS), TakeNetToMediaEntry,
                       cache.get()) != SNMP_ERR_SUCCESS)
         return std::shared_ptr<ArpCache>();
   }
   return (cache->size() > 0) ? cache : std::shared_ptr<ArpCache>();
}
