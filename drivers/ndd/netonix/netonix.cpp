// Netonix switches: the exact rating and every interface numbered by ifIndex.
#include "netonix.h"

#include <ovsnmp-oid.h>
#include <ovversion.h>

#include <iterator>

const wchar_t *NetonixDriver::getName() const
{
   return L"NETONIX";
}

const wchar_t *NetonixDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

// The exact id match in isPotentialDevice is the whole test, so the device is not asked anything.
bool NetonixDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

int NetonixDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t id[] = {1, 3, 6, 1, 4, 1, 46242};
   // The length must match as well as the arcs: 46242 rates 127, but 46242.1 rates 0.
   return (oid.length() == std::size(id) && oid.compare(id, std::size(id)) == SNMP_OID_EQUAL) ? 127 : 0;
}

InterfaceList *NetonixDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   // A null list from the base class skips the loop and is returned as it is.
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      // The interface type is not looked at, so VLANs count as physical ports too: vlan1 with
      // ifIndex 20 becomes module 1, port 20.
      iface->isPhysicalPort = true;
      iface->location.module = 1;
      iface->location.port = iface->index;
   }
   return interfaces;
}
