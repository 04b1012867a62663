// Lenovo switches: rack switches number their Ethernet ports in order,
// Flex chassis switches per module, the module told by the ifIndex range.
#include "lenovo.h"

#include <ndd-oid.h>
#include <ovlog.h>
#include <ovsrv-nobject.h>
#include <ovversion.h>

const wchar_t *LenovoRackDriver::getName() const
{
   return L"LENOVO-RACK";
}

const wchar_t *LenovoRackDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

bool LenovoRackDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

int LenovoRackDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 19046, 1, 7};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

InterfaceList *LenovoRackDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, true);
   uint32_t port = 1;
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      iface->isPhysicalPort = true;
      iface->location.chassis = 1;
      iface->location.module = 0;
      iface->location.port = port++;
   }
   return interfaces;
}

const wchar_t *LenovoFlexDriver::getName() const
{
   return L"LENOVO-FLEX";
}

const wchar_t *LenovoFlexDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

bool LenovoFlexDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

int LenovoFlexDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 20301, 1, 18};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

InterfaceList *LenovoFlexDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, true);
   uint32_t nextPort[3] = {1, 1, 1};
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      uint32_t module = (iface->index > 180) ? 2 : (iface->index > 170) ? 1 : 0;
      iface->isPhysicalPort = true;
      iface->location.chassis = 1;
      iface->location.module = module;
      iface->location.port = nextPort[module]++;
      ovlog_debug_tag(DEBUG_TAG_LENOVO_FLEX, 6, L"LenovoFlexDriver::getInterfaces(%ls [%u]): ifIndex=%u module=%d port=%d",
                      (node != nullptr) ? node->getName() : L"", (node != nullptr) ? node->getId() : 0, iface->index,
                      static_cast<int>(module), static_cast<int>(iface->location.port));
   }
   return interfaces;
}

int LenovoFlexDriver::getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return 0;
}

void LenovoFlexDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   layout->rows = 1;
   layout->numberingScheme = 2;
}
