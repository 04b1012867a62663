// Origo switches: the rating, hardware identity, the module layout and
// Ethernet ports numbered by ifIndex.
#include "origo.h"

#include <ndd-hardware-query.h>
#include <ndd-ifindex-ports.h>
#include <ndd-oid.h>
#include <ovversion.h>

const wchar_t *OrigoDriver::getName() const
{
   return L"ORIGO";
}

const wchar_t *OrigoDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int OrigoDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 52208, 1, 1, 1};
   // The prefix itself and anything below it match: 52208.1.1.1 and 52208.1.1.1.4 rate 127, while
   // 52208.1.1 is too short and rates 0.
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool OrigoDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool OrigoDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   // Built once, on the first call; the language makes that initialisation thread-safe, which
   // matters as pollers share the driver. The number after each field is its text size with the
   // terminator, so 32 leaves 31 characters of a serial number. The product name is cut out of the
   // system description, the other values come from vendor objects.
   static const HardwareQuery query = {
       L"Origo Networks",
       {{SNMP_ObjectId::parse(L"1.3.6.1.4.1.52208.100.1.2.0"), HardwareField::PRODUCT_CODE, 32},
        {SNMP_ObjectId::parse(L"1.3.6.1.2.1.1.1.0"), HardwareField::PRODUCT_NAME, 128, HardwareTextConversion::SECOND_WORD_OF_FIRST_PART},
        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.52208.100.1.3.0"), HardwareField::PRODUCT_VERSION, 16},
        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.52208.100.1.101.0"), HardwareField::SERIAL_NUMBER, 32}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   // Without a transport the result is false and hwInfo stays untouched.
   return transport != nullptr && ReadScalarHardwareInfo(transport, query, hwInfo);
}

void OrigoDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   // The same layout is given for every module number, and only these two fields are written; the
   // rest keep the caller's values.
   layout->rows = 2;
   layout->numberingScheme = 4;
}

InterfaceList *OrigoDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   // The caller's useIfXTable is ignored and true is passed instead. A port with ifIndex 5 ends up
   // as chassis 1, port 5; interfaces that are not Ethernet keep their location.
   return PlaceEthernetPortsByIfIndex(NetworkDeviceDriver::getInterfaces(context, node, driverData, true), 1, 0);
}
