// FortiSwitch Ethernet switches: hardware identity from the entity and
// vendor scalars, front-panel ports "port<n>" placed on module 1, and
// forwarding and LLDP tables that name ports by ifIndex.
#include "fortinet.h"

#include <ndd-hardware-query.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwchar>
#include <cwctype>

namespace
{
// The port number of a name "port<n>" whose rest is all decimal digits, or 0.
uint32_t FrontPanelPortNumber(const wchar_t *name)
{
   if (wcsncmp(name, L"port", 4) != 0 || name[4] == 0)
      return 0;
   uint32_t number = 0;
   for (const wchar_t *p = name + 4; *p != 0; p++)
   {
      if (!iswdigit(*p) || number > (UINT32_MAX - 9) / 10)
         return 0;
      number = number * 10 + static_cast<uint32_t>(*p - L'0');
   }
   return number;
}
} // namespace

const wchar_t *FortiSwitchDriver::getName() const
{
   return L"FORTISWITCH";
}

const wchar_t *FortiSwitchDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int FortiSwitchDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 12356, 106};
   return IsUnderPrefix(oid, prefix) ? 250 : 0;
}

bool FortiSwitchDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool FortiSwitchDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   static const HardwareQuery query = {L"Fortinet",
                                       {{SNMP_ObjectId::parse(L".1.3.6.1.2.1.47.1.1.1.1.13.1"), HardwareField::PRODUCT_NAME, 128},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.12356.106.1.1.1.0"), HardwareField::SERIAL_NUMBER, 128},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.12356.106.4.1.1.0"), HardwareField::PRODUCT_VERSION, 16}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      wcslcpy(hwInfo->vendor, query.vendor, std::size(hwInfo->vendor));
   else
      ReadScalarHardwareInfo(transport, query, hwInfo);
   HyphenateModelName(hwInfo->productName);
   return true;
}

InterfaceList *FortiSwitchDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      uint32_t port = (iface->type == 6) ? FrontPanelPortNumber(iface->name) : 0;
      if (port == 0)
         continue;
      iface->isPhysicalPort = true;
      iface->location.module = 1;
      iface->location.port = port;
      ovlog_debug_tag(DEBUG_TAG_FORTINET, 6, L"FortiSwitchDriver::getInterfaces(%ls [%u]): interface %u (%ls): parsed location %u.%u.%u",
                      NodeName(node), NodeId(node), iface->index, iface->name, 1, iface->location.pic, port);
   }
   return interfaces;
}

bool FortiSwitchDriver::isFdbUsingIfIndex(const NObject *node, DriverData *driverData)
{
   return true;
}

bool FortiSwitchDriver::isLldpRemTableUsingIfIndex(const NObject *node, DriverData *driverData)
{
   return true;
}
