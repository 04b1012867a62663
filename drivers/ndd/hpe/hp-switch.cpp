// HP Comware switches: ports placed by the vendor's physical port table.
#include "hpe.h"

#include <ndd-oid.h>
#include <ovversion.h>

#include <iterator>

const wchar_t *HPSwitchDriver::getName() const
{
   return L"HPSW";
}

const wchar_t *HPSwitchDriver::getVersion() const
{
   return ORVANE_BUILD_TAG;
}

int HPSwitchDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 25506, 11, 1};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

bool HPSwitchDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

InterfaceList *HPSwitchDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   static const uint32_t physicalPortColumn[] = {1, 3, 6, 1, 4, 1, 25506, 8, 35, 18, 4, 5, 1, 3};
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   return PlacePortsByPhysicalPortTable(context->getSNMPTransport(), physicalPortColumn, std::size(physicalPortColumn), interfaces,
                                        DEBUG_TAG_HPSW, L"HPSwitchDriver");
}
