// Interface addresses over SNMP: the IPv4 ipAddrTable, the ipAddressTable of both families with
// prefix lengths from its row pointers, and the prefix table for addresses that lack one.
#include "ndd-generic.h"

#include <ovlog.h>
#include <ovsrvndd.h>

#include <bit>

namespace
{
// Adds IP addresses to interfaces that are already in the list; rows for an unknown interface
// index are skipped. Each reader walks one column of a table, and the handlers fetch the row's
// other columns by changing the column number in the OID. An address whose row pointer gives no
// prefix length is added with length 0 and sets needPrefixWalk. ReadIpAddressPrefixTable only
// corrects addresses already present, so it has to run after the other two.
const uint32_t OID_IP_AD_ENT_ADDR[] = {1, 3, 6, 1, 2, 1, 4, 20, 1, 1};
const uint32_t OID_IP_ADDRESS_IF_INDEX[] = {1, 3, 6, 1, 2, 1, 4, 34, 1, 3};
const uint32_t OID_IP_ADDRESS_PREFIX_ORIGIN[] = {1, 3, 6, 1, 2, 1, 4, 32, 1, 5};
const SNMP_ObjectId IP_ADDRESS_PREFIX_ENTRY{1, 3, 6, 1, 2, 1, 4, 32, 1};

// Index elements start after table, entry and column.
const size_t IP_ADDR_COLUMN = 9;
// In 1.3.6.1.2.1.4.20.1.2 the column number 2 is element 9, counted from 0, so the row's index
// begins at element 10.
const size_t IP_ADDR_INDEX_START = 10;

int PrefixLengthOfMask(uint32_t mask)
{
   // Counts the zero bits at the low end: 0xFFFFFF00 has 8 of them, which gives 24. This holds
   // only for masks whose one bits are contiguous.
   return (mask == 0) ? 0 : 32 - std::countr_zero(mask);
}

uint32_t TakeIpAddrEntry(SNMP_Transport *transport, SNMP_Variable *address, InterfaceList *ifList)
{
   SNMP_PDU *response;
   // Column 3 is the network mask and column 2 the interface index; the response is read in this
   // order, mask first.
   uint32_t rc = SnmpGetObjects(
       transport, {OidWithColumn(address->getName(), IP_ADDR_COLUMN, 3), OidWithColumn(address->getName(), IP_ADDR_COLUMN, 2)}, &response);
   if (rc != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%p): SNMP GET in HandlerIpAddr failed (%ls)", transport,
                      SnmpGetErrorText(rc));
      // The error goes back to the walk as the handler's result, while an error reported inside
      // the response, below, returns success and costs only this address.
      return rc;
   }
   if (response->getErrorCode() != SNMP_PDU_ERR_SUCCESS || response->getNumVariables() != 2)
   {
      ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%p): SNMP GET in HandlerIpAddr failed (%ls)", transport,
                      SnmpGetProtocolErrorText(response->getErrorCode()));
      delete response;
      return SNMP_ERR_SUCCESS;
   }
   InterfaceInfo *iface = ifList->findByIfIndex(response->getVariable(1)->getValueAsUInt());
   if (iface != nullptr)
      iface->ipAddrList.add(InetAddress(address->getValueAsUInt(), PrefixLengthOfMask(response->getVariable(0)->getValueAsUInt())));
   delete response;
   return SNMP_ERR_SUCCESS;
}

// The prefix length from ipAddressPrefix, or -1 when the row pointer does not name a prefix row.
int PrefixLengthFromRowPointer(const SNMP_Variable &prefix, const InetAddress &address)
{
   SNMP_ObjectId row = prefix.getValueAsObjectId();
   // A row pointer of 0.0 means that there is no row. Any other pointer must lie beneath the
   // prefix table's entry, or its last element would not be a prefix length.
   if (!row.isValid() || row.isZeroDotZero() || row.compare(IP_ADDRESS_PREFIX_ENTRY) != SNMP_OID_LONGER)
      return -1;
   // The prefix length is the last index element of the row, so a pointer ending in 24 gives 24. A
   // value too large for the address family is cut to its maximum.
   return static_cast<int>(std::min<uint32_t>(row.getLastElement(), address.getMaxMaskBits()));
}

void TakeIpAddressEntry(SNMP_Transport *transport, SNMP_Variable *ifIndex, InterfaceList *ifList)
{
   InterfaceInfo *iface = ifList->findByIfIndex(ifIndex->getValueAsUInt());
   if (iface == nullptr)
      return;
   const SNMP_ObjectId &name = ifIndex->getName();
   if (name.length() <= IP_ADDR_INDEX_START)
      return;
   InetAddress address = InetAddressFromOID(name.value() + IP_ADDR_INDEX_START, name.length() - IP_ADDR_INDEX_START, false, nullptr);
   // An address already listed, for instance from ipAddrTable, keeps the mask it has.
   if (!address.isValid() || iface->ipAddrList.hasAddress(address))
      return;

   SNMP_PDU *response;
   // Column 4 is the address type and column 5 the pointer to the prefix row. Only type 1,
   // unicast, is taken, which leaves out anycast and broadcast addresses.
   if (SnmpGetObjects(transport, {OidWithColumn(name, IP_ADDR_COLUMN, 4), OidWithColumn(name, IP_ADDR_COLUMN, 5)}, &response) !=
       SNMP_ERR_SUCCESS)
      return;
   if (response->getNumVariables() == 2 && response->getVariable(0)->getValueAsInt() == 1)
   {
      int prefixLength = PrefixLengthFromRowPointer(*response->getVariable(1), address);
      if (prefixLength < 0)
      {
         ovlog_debug_tag(DEBUG_TAG_NDD, 7, L"NetworkDeviceDriver::getInterfaces(%p): no prefix reference for %ls", transport,
                         address.toString().cstr());
         // The address is kept with length 0 for now, and the flag records that the prefix table
         // is needed to complete it.
         ifList->needPrefixWalk = true;
         prefixLength = 0;
      }
      address.setMaskBits(prefixLength);
      iface->ipAddrList.add(address);
   }
   delete response;
}

// The walked value itself is not used: the interface index and the prefix are both taken from the
// row's OID.
void TakeAddressPrefix(SNMP_Transport *transport, SNMP_Variable *origin, InterfaceList *ifList)
{
   const SNMP_ObjectId &name = origin->getName();
   if (name.length() <= IP_ADDR_INDEX_START + 1)
      return;
   InetAddress prefix = InetAddressFromOID(name.value() + IP_ADDR_INDEX_START + 1, name.length() - IP_ADDR_COLUMN, true, nullptr);
   if (!prefix.isValid())
      return;
   InterfaceInfo *iface = ifList->findByIfIndex(name.getElement(IP_ADDR_INDEX_START));
   if (iface == nullptr)
      return;
   for (int i = 0; i < iface->ipAddrList.size(); i++)
   {
      InetAddress address = iface->ipAddrList.get(i);
      // An address that already has a mask is updated too if it matches, so with several matching
      // prefixes the last one walked wins.
      if (!prefix.sameSubnet(address))
         continue;
      address.setMaskBits(prefix.getMaskBits());
      // The variable is a copy, so the new mask reaches the interface only through this call.
      iface->ipAddrList.replace(address);
      ovlog_debug_tag(DEBUG_TAG_NDD, 7, L"NetworkDeviceDriver::getInterfaces(%p): mask bits set from prefix table: %ls/%d", transport,
                      address.toString().cstr(), address.getMaskBits());
   }
}
} // namespace

uint32_t ReadIpAddrTable(SNMP_Transport *transport, InterfaceList *ifList)
{
   // The walk's result is returned to the caller, whereas the two readers below drop theirs.
   return SnmpWalk(transport, OID_IP_AD_ENT_ADDR, OidLength(OID_IP_AD_ENT_ADDR),
                   [transport, ifList](SNMP_Variable *v) { return TakeIpAddrEntry(transport, v, ifList); });
}

void ReadIpAddressTable(SNMP_Transport *transport, InterfaceList *ifList)
{
   SnmpWalk(transport, OID_IP_ADDRESS_IF_INDEX, OidLength(OID_IP_ADDRESS_IF_INDEX),
            [transport, ifList](SNMP_Variable *v) -> uint32_t
            {
               TakeIpAddressEntry(transport, v, ifList);
               // Returned whatever became of the row, so an unusable row does not count as an
               // error of the walk.
               return SNMP_ERR_SUCCESS;
            });
}

void ReadIpAddressPrefixTable(SNMP_Transport *transport, InterfaceList *ifList)
{
   SnmpWalk(transport, OID_IP_ADDRESS_PREFIX_ORIGIN, OidLength(OID_IP_ADDRESS_PREFIX_ORIGIN),
            [transport, ifList](SNMP_Variable *v) -> uint32_t
            {
               TakeAddressPrefix(transport, v, ifList);
               return SNMP_ERR_SUCCESS;
            });
}
