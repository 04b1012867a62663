// Bulat switches: the rating over two families and Ethernet ports by ifIndex.
#include "bulat.h"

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
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, true);
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      iface->isPhysicalPort = true;
      iface->location.chassis = 1;
      iface->location.module = 0;
      iface->location.port = iface->index;
   }
   return interfaces;
}
