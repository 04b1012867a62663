// Zyxel ES switches: the rating, Ethernet ports by ifIndex, the layout.
#include "zyxel.h"

#include <ndd-ifindex-ports.h>
#include <ndd-oid.h>
#include <ovversion.h>

const wchar_t *ZyxelESSwitchDriver::getName() const
{
   return L"ZYXEL-ES";
}

const wchar_t *ZyxelESSwitchDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

bool ZyxelESSwitchDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

int ZyxelESSwitchDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 890, 1, 15};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

InterfaceList *ZyxelESSwitchDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   return PlaceEthernetPortsByIfIndex(NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable), 0, 1);
}

void ZyxelESSwitchDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   layout->rows = 2;
   layout->numberingScheme = 5;
}
