// Ubiquiti EdgeSwitch switches: hardware from the vendor MIB and ports
// named "<unit>/<port>" placed in chassis 1.
#include "ubnt.h"

#include <ndd-hardware-query.h>
#include <ndd-interfaces.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovversion.h>

#include <iterator>
#include <vector>

const wchar_t *UbiquitiEdgeSwitchDriver::getName() const
{
   return L"UBNT-EDGESW";
}

const wchar_t *UbiquitiEdgeSwitchDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int UbiquitiEdgeSwitchDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t id[] = {1, 3, 6, 1, 4, 1, 4413};
   return (oid.length() == std::size(id) && oid.compare(id, std::size(id)) == 0) ? 254 : 0;
}

bool UbiquitiEdgeSwitchDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool UbiquitiEdgeSwitchDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData,
                                                      DeviceHardwareInfo *hwInfo)
{
   static const HardwareQuery query = {L"Ubiquiti",
                                       {{SNMP_ObjectId::parse(L".1.3.6.1.4.1.4413.1.1.1.1.1.3.0"), HardwareField::PRODUCT_CODE, 32},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.4413.1.1.1.1.1.2.0"), HardwareField::PRODUCT_NAME, 128},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.4413.1.1.1.1.1.13.0"), HardwareField::PRODUCT_VERSION, 16},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.4413.1.1.1.1.1.4.0"), HardwareField::SERIAL_NUMBER, 128}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadScalarHardwareInfo(transport, query, hwInfo) : false;
}

InterfaceList *UbiquitiEdgeSwitchDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   static const WideRegex pattern(L"^([0-9]+)/([0-9]+)$", true);
   if (!pattern.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_UBNT, 5, L"UbiquitiEdgeSwitchDriver::getInterfaces: cannot compile regexp: %hs at offset %d",
                      pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
      return interfaces;
   }
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6 || pattern.captureAll(iface->name, 31, &groups) != RegexMatchResult::MATCH || groups.size() < 2)
         continue;
      iface->isPhysicalPort = true;
      iface->location.chassis = 1;
      iface->location.module = DecimalNumber(groups[0]);
      iface->location.port = DecimalNumber(groups[1]);
   }
   return interfaces;
}
