// Planet industrial switches: hardware from the vendor MIB and Ethernet
// ports placed in module 1 by the number of their "Port <n>" description.
#include "planet.h"

#include <ndd-hardware-query.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsrv-nobject.h>
#include <ovversion.h>

#include <cwchar>
#include <cwctype>

namespace
{
// The number that ends a "Port <n>" description; 0 when there is none.
uint32_t DescribedPortNumber(const wchar_t *description)
{
   // The digit check is needed because wcstoul skips spaces and accepts a sign, so "Port -1" would
   // otherwise parse. Index 5 is read only after all five characters of the prefix matched, so at
   // worst it is the terminator.
   if (wcsncmp(description, L"Port ", 5) != 0 || !iswdigit(description[5]))
      return 0;
   wchar_t *end = nullptr;
   unsigned long number = wcstoul(description + 5, &end, 10);
   // The number must run to the end of the text: "Port 7" gives 7, "Port 7a" gives 0. "Port 0"
   // gives 0 too, and callers treat it as having no number.
   return (*end == 0) ? static_cast<uint32_t>(number) : 0;
}
} // namespace

const wchar_t *PlanetIndustrialSwDriver::getName() const
{
   return L"PLANET-ISW";
}

const wchar_t *PlanetIndustrialSwDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int PlanetIndustrialSwDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 10456, 9};
   // The id lies under 10456.9, while the objects read below are under 6603, so a matching id
   // alone does not prove that the device answers them. isDeviceSupported checks that.
   return IsUnderPrefix(oid, prefix) ? 250 : 0;
}

bool PlanetIndustrialSwDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   uint8_t buffer[256];
   SNMP_Transport *transport = context->getSNMPTransport();
   // Only the success of the request counts; the value in the buffer is not looked at. Without a
   // transport the device is refused.
   return transport != nullptr && SnmpGet(transport->getSnmpVersion(), transport, L"1.3.6.1.4.1.6603.1.24.1.3.5.2.0", nullptr, 0, buffer,
                                          sizeof(buffer), SG_RAW_RESULT) == SNMP_ERR_SUCCESS;
}

bool PlanetIndustrialSwDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData,
                                                      DeviceHardwareInfo *hwInfo)
{
   // Built once, on the first call. Name and version are read from row 1 of a table, hence the
   // ending .1, and the serial number from a scalar, hence .0. The numbers are the size limits of
   // the texts.
   static const HardwareQuery query = {
       L"Planet Technology Corp.",
       {{SNMP_ObjectId::parse(L"1.3.6.1.4.1.6603.1.28.1.3.3.1.5.1"), HardwareField::PRODUCT_NAME, 128, HardwareTextConversion::PLANET_PREFIX},
        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.6603.1.28.1.3.3.1.6.1"), HardwareField::PRODUCT_VERSION, 16, HardwareTextConversion::TRIMMED},
        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.6603.1.24.1.3.5.3.0"), HardwareField::SERIAL_NUMBER, 128, HardwareTextConversion::TRIMMED}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadScalarHardwareInfo(transport, query, hwInfo) : false;
}

InterfaceList *PlanetIndustrialSwDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   // The caller's useIfXTable is ignored; true is always passed.
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, true);
   if (interfaces == nullptr)
      return nullptr;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      // Interface type 6 is ethernetCsmacd; all other types are returned as the base class built
      // them.
      if (iface->type != 6)
         continue;
      // Set before the description is parsed, so an Ethernet port without a usable number still
      // counts as physical and only keeps the location it had.
      iface->isPhysicalPort = true;
      uint32_t port = DescribedPortNumber(iface->description);
      if (port == 0)
         continue;
      // These switches are treated as a single module, so "Port 7" becomes module 1, port 7. The
      // pic is not written.
      iface->location.module = 1;
      iface->location.port = port;
      // The message reads the node's name and id, so a caller must pass a real node and not null.
      ovlog_debug_tag(DEBUG_TAG_PLANET_ISW, 6, L"PlanetIndustrialSwDriver::getInterfaces(%ls [%u]): Interface %u (%ls): parsed location %d.%d.%d",
                      node->getName(), node->getId(), iface->index, iface->name, iface->location.module, iface->location.pic,
                      iface->location.port);
   }
   return interfaces;
}
