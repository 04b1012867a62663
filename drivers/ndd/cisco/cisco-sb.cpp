// Cisco small-business (stackable) switches: the vendor's physical port
// table gives each interface's unit, row and column, from which ports are
// numbered and module layouts told; without it, units of 110 interfaces.
#include "cisco.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovtext.h>

#include <algorithm>
#include <iterator>

namespace
{
const wchar_t DEBUG_TAG_SB[] = L"ndd.cisco.sb";
const int MAX_UNITS = 64;

struct Unit
{
   uint32_t number = 0; // 0: free
   uint32_t lowestIfIndex = 0;
   uint32_t highestIfIndex = 0;
   uint32_t rows = 0;
   uint32_t columns = 0;
   uint32_t ports[2][32] = {};
};

struct UnitLayout
{
   Unit units[MAX_UNITS];

   // The leading used records.
   int count() const
   {
      int n = 0;
      while (n < MAX_UNITS && units[n].number != 0)
         n++;
      return n;
   }
};

void TakePhysicalPort(SNMP_Transport *transport, const SNMP_Variable &v, UnitLayout *layout)
{
   uint32_t unitNumber = v.getValueAsUInt();
   if (unitNumber < 1 || unitNumber > 63)
      return;
   Unit &unit = layout->units[unitNumber - 1];
   unit.number = unitNumber;
   const SNMP_ObjectId &name = v.getName();
   uint32_t ifIndex = name.getElement(14);
   SNMP_ObjectId rowOid(name), columnOid(name);
   rowOid.changeElement(13, 6);
   columnOid.changeElement(13, 7);
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   request.bindVariable(new SNMP_Variable(rowOid));
   request.bindVariable(new SNMP_Variable(columnOid));
   SNMP_PDU *rawResponse = nullptr;
   if (transport->doRequest(&request, &rawResponse) != SNMP_ERR_SUCCESS)
      return;
   std::unique_ptr<SNMP_PDU> response(rawResponse);
   if (response->getNumVariables() != 2 || response->getVariable(0)->getType() != ASN_INTEGER ||
       response->getVariable(1)->getType() != ASN_INTEGER)
   {
      ovlog_debug_tag(DEBUG_TAG_SB, 7, L"HandlerPhysicalPorts: invalid response for interface %u", ifIndex);
      return;
   }
   uint32_t row = response->getVariable(0)->getValueAsUInt();
   uint32_t column = response->getVariable(1)->getValueAsUInt();
   if (row < 1 || row > 2 || column < 1 || column > 32)
   {
      ovlog_debug_tag(DEBUG_TAG_SB, 7, L"HandlerPhysicalPorts: invalid response for interface %u (row=%u column=%u)", ifIndex, row, column);
      return;
   }
   unit.rows = std::max(unit.rows, row);
   unit.columns = std::max(unit.columns, column);
   if (unit.lowestIfIndex == 0 || unit.lowestIfIndex > ifIndex)
      unit.lowestIfIndex = ifIndex;
   unit.highestIfIndex = std::max(unit.highestIfIndex, ifIndex);
   unit.ports[row - 1][column - 1] = ifIndex;
}

// False when the physical port table cannot be read.
bool ReadUnitLayout(SNMP_Transport *transport, UnitLayout *layout)
{
   return transport != nullptr && SnmpWalk(transport, L".1.3.6.1.4.1.9.6.1.101.53.3.1.5",
                                           [transport, layout](SNMP_Variable *v)
                                           {
                                              TakePhysicalPort(transport, *v, layout);
                                              return SNMP_ERR_SUCCESS;
                                           }) == SNMP_ERR_SUCCESS;
}

void PlaceByUnits(const UnitLayout &layout, InterfaceInfo *iface)
{
   uint32_t x = iface->index;
   for (const Unit &unit : layout.units)
   {
      if (unit.lowestIfIndex == 0 || unit.lowestIfIndex > x || unit.highestIfIndex < x)
         continue;
      for (uint32_t p = 0; p < unit.rows * 32; p++)
      {
         if (unit.ports[p / 32][p % 32] != x)
            continue;
         iface->isPhysicalPort = true;
         iface->location.module = unit.number;
         iface->location.port = (p / 32) * unit.columns + p % 32 + 1;
         return;
      }
      return;
   }
}
} // namespace

void SbFallbackPlace(uint32_t ifIndex, uint32_t firstIndex, uint32_t *module, uint32_t *port)
{
   *module = (ifIndex - 1) / 110 + 1;
   *port = ((ifIndex - 1) % 110) + 1;
   if (firstIndex > 48)
      *port -= 48;
}

const wchar_t *CiscoSbDriver::getName() const
{
   return L"CISCO-SB";
}

int CiscoSbDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 9, 6, 1};
   if (!IsUnderPrefix(oid, prefix))
      return 0;
   uint32_t family = oid.getElement(9);
   return ((family >= 80 && family <= 92) || (family >= 94 && family <= 98)) ? 252 : 0;
}

bool CiscoSbDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool CiscoSbDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Cisco Systems Inc.", std::size(hwInfo->vendor));
   return true;
}

InterfaceList *CiscoSbDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   auto layout = std::make_unique<UnitLayout>();
   if (ReadUnitLayout(context->getSNMPTransport(), layout.get()) && layout->count() > 0)
   {
      for (int i = 0; i < interfaces->size(); i++)
         PlaceByUnits(*layout, interfaces->get(i));
      return interfaces;
   }
   uint32_t first = (interfaces->size() > 0) ? interfaces->get(interfaces->size() - 1)->index : 0;
   for (int i = 0; i < interfaces->size(); i++)
   {
      if (interfaces->get(i)->index <= 48)
      {
         first = interfaces->get(i)->index;
         break;
      }
   }
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->index < 1 || iface->index > 999)
         continue;
      iface->isPhysicalPort = true;
      SbFallbackPlace(iface->index, first, &iface->location.module, &iface->location.port);
   }
   return interfaces;
}

void CiscoSbDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   layout->numberingScheme = 2;
   auto units = std::make_unique<UnitLayout>();
   int count = ReadUnitLayout(context->getSNMPTransport(), units.get()) ? units->count() : 0;
   // The layout record holds no column count, so only the rows are told.
   layout->rows = (module < 1 || count < module) ? 2 : static_cast<int32_t>(units->units[module - 1].rows);
}
