// This folder's entries in the object class registry: what the console dump
// adds for subnets, zones and access points.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-objects-class-registry.h"

#include <ovsrvconsole.h>

static void DumpSubnet(ServerConsole *console, const NetObj &object)
{
   InetAddress address = static_cast<const Subnet &>(object).getIpAddress();
   console->printf(L"   IP address..........: %ls/%d\n", address.toString().cstr(), address.getMaskBits());
}

static void DumpZone(ServerConsole *console, const NetObj &object)
{
   const Zone &zone = static_cast<const Zone &>(object);
   console->printf(L"   UIN.................: %d\n", zone.getUIN());
   zone.dumpState(console);
}

static void DumpAccessPoint(ServerConsole *console, const NetObj &object)
{
   const AccessPoint &accessPoint = static_cast<const AccessPoint &>(object);
   console->printf(L"   MAC address.........: %ls\n   IP address..........: %ls\n",
                   accessPoint.getMacAddress().toString(MacAddressNotation::COLON_SEPARATED).cstr(),
                   accessPoint.getPrimaryIpAddress().toString().cstr());
}

void RegisterClassesObjectClasses()
{
   ObjectClassEntry subnet{OBJECT_SUBNET};
   subnet.dumpProperties = DumpSubnet;
   RegisterObjectClass(subnet);
   ObjectClassEntry zone{OBJECT_ZONE};
   zone.dumpProperties = DumpZone;
   RegisterObjectClass(zone);
   ObjectClassEntry accessPoint{OBJECT_ACCESSPOINT};
   accessPoint.dumpProperties = DumpAccessPoint;
   RegisterObjectClass(accessPoint);
}
