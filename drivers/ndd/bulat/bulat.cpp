// Bulat switches: the rating over two families and Ethernet ports by ifIndex.
#include "bulat.h"

#include <ndd-ifindex-ports.h>
#include <ndd-oid.h>
#include <ovversion.h>

const wchar_t *BulatDriver::getName() const
{
   return L"BULAT";
}

const wchar_t *BulatDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

bool BulatDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

int BulatDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t switches[] = {1, 3, 6, 1, 4, 1, 47191, 1, 1, 1};
   static const uint32_t family7[] = {1, 3, 6, 1, 4, 1, 47191, 7};
   return (IsUnderPrefix(oid, switches) || IsUnderPrefix(oid, family7)) ? 127 : 0;
}

InterfaceList *BulatDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   return PlaceEthernetPortsByIfIndex(NetworkDeviceDriver::getInterfaces(context, node, driverData, true), 1, 0);
}
