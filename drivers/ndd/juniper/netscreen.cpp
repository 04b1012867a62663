// NetScreen firewalls: the interface list is the vendor interface table,
// each interface given the ifIndex of the standard interface of the same
// name (its own index + 32768 when there is none).
#include "juniper.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>
#include <memory>

namespace
{
const uint32_t UNMATCHED_INDEX_OFFSET = 32768;

uint32_t GetColumn(SNMP_Transport *transport, const SNMP_ObjectId &row, uint32_t column, void *buffer, size_t size, uint32_t flags)
{
   SNMP_ObjectId oid(row);
   oid.changeElement(10, column);
   return SnmpGetEx(transport, nullptr, oid.value(), oid.length(), buffer, size, flags);
}

// One interface from one row of the vendor table; the error of the first failing read otherwise.
uint32_t ReadInterface(SNMP_Transport *transport, const SNMP_Variable &row, InterfaceList *interfaces)
{
   auto iface = std::make_unique<InterfaceInfo>(row.getValueAsUInt());
   iface->type = 1;
   uint32_t address = 0, mask = 0;
   uint32_t rc = GetColumn(transport, row.getName(), 2, iface->name, sizeof(iface->name), SG_STRING_RESULT);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetColumn(transport, row.getName(), 11, iface->macAddr, sizeof(iface->macAddr), SG_RAW_RESULT);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetColumn(transport, row.getName(), 6, &address, sizeof(address), 0);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetColumn(transport, row.getName(), 7, &mask, sizeof(mask), 0);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   wcslcpy(iface->description, iface->name, std::size(iface->description));
   iface->ipAddrList.add(InetAddress(address, MaskPrefixLength(mask)));
   interfaces->add(iface.release());
   return SNMP_ERR_SUCCESS;
}

uint32_t MatchingIndex(const InterfaceList &base, const InterfaceInfo &iface)
{
   for (int i = 0; i < base.size(); i++)
   {
      if (wcscmp(base.get(i)->name, iface.name) == 0)
         return base.get(i)->index;
   }
   return iface.index + UNMATCHED_INDEX_OFFSET;
}
} // namespace

const wchar_t *NetscreenDriver::getName() const
{
   return L"NETSCREEN";
}

const wchar_t *NetscreenDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int NetscreenDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 3224, 1};
   return IsUnderPrefix(oid, prefix) ? 254 : 0;
}

bool NetscreenDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

InterfaceList *NetscreenDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   std::unique_ptr<InterfaceList> base(NetworkDeviceDriver::getInterfaces(context, node, driverData, false));
   if (base == nullptr)
      return nullptr;
   SNMP_Transport *transport = context->getSNMPTransport();
   auto interfaces = std::make_unique<InterfaceList>(8);
   if (SnmpWalk(transport, L"1.3.6.1.4.1.3224.9.1.1.1",
                [transport, &interfaces](SNMP_Variable *v) { return ReadInterface(transport, *v, interfaces.get()); }) != SNMP_ERR_SUCCESS)
      return nullptr;
   for (int i = 0; i < interfaces->size(); i++)
      interfaces->get(i)->index = MatchingIndex(*base, *interfaces->get(i));
   return interfaces.release();
}
