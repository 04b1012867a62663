// Catalyst 2900XL and 3500XL-style switches: chosen by model number under
// Cisco's products, ports placed by their own port table's indexes.
#include "cisco.h"

#include <ovsnmp-oid.h>

#include <algorithm>
#include <iterator>

namespace
{
const uint32_t MODELS[] = {170, 171, 183, 184, 217, 218, 219, 220, 221, 246, 247, 248, 323, 324, 325, 359, 369,
                           370, 427, 428, 429, 430, 472, 480, 482, 483, 484, 488, 489, 508, 551, 559, 560};
} // namespace

const wchar_t *Cat2900Driver::getName() const
{
   return L"CATALYST-2900XL";
}

int Cat2900Driver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   if (!IsCiscoProductId(oid) || oid.length() < 9)
      return 0;
   return (std::find(std::begin(MODELS), std::end(MODELS), oid.getElement(8)) != std::end(MODELS)) ? 200 : 0;
}

bool Cat2900Driver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

InterfaceList *Cat2900Driver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   static const uint32_t portIfIndexColumn[] = {1, 3, 6, 1, 4, 1, 9, 9, 87, 1, 4, 1, 1, 25};
   InterfaceList *interfaces = CiscoDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   return PlacePortsByPortTable(
       context->getSNMPTransport(), portIfIndexColumn, std::size(portIfIndexColumn), interfaces,
       [](uint32_t moduleIndex) { return moduleIndex; }, L"Cat2900Driver");
}
