// QTECH optical line terminals: every optical network unit becomes an
// interface numbered module × 1000 + unit, named and described from the
// unit table, its state read from there too.
#include "qtech.h"

#include <ovsnmp-request.h>
#include <ovstring.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>

namespace
{
const uint32_t UNITS_PER_MODULE = 1000;
const uint32_t IFTYPE_GPON = 250;

// Column c of unit p on module m in the unit table.
SNMP_ObjectId UnitObject(uint32_t column, uint32_t module, uint32_t unit)
{
   return {1, 3, 6, 1, 4, 1, 27514, 1, 11, 4, 1, 1, column, 0, module, unit};
}

bool ReadUnitText(SNMP_Transport *transport, uint32_t column, uint32_t module, uint32_t unit, wchar_t *field, size_t size, bool trim)
{
   wchar_t text[256];
   SNMP_ObjectId oid = UnitObject(column, module, unit);
   if (SnmpGetEx(transport, nullptr, oid.value(), oid.length(), text, sizeof(text), SG_STRING_RESULT) != SNMP_ERR_SUCCESS)
      return false;
   String value(text);
   wcslcpy(field, trim ? value.trimmed().cstr() : value.cstr(), size);
   return true;
}

uint32_t AddUnit(const SNMP_Variable &v, InterfaceList *interfaces)
{
   uint32_t module = v.getName().getElement(14);
   uint32_t unit = v.getValueAsUInt();
   auto iface = new InterfaceInfo(unit + module * UNITS_PER_MODULE);
   iface->location.module = module;
   iface->location.port = unit;
   iface->isPhysicalPort = true;
   iface->type = 1;
   interfaces->add(iface);
   return 0;
}
} // namespace

const wchar_t *QtechOLTDriver::getName() const
{
   return L"QTECH-OLT";
}

const wchar_t *QtechOLTDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int QtechOLTDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t model[] = {1, 3, 6, 1, 4, 1, 27514, 1, 10, 4, 1};
   return (oid.length() == std::size(model) && oid.compare(model, std::size(model)) == SNMP_OID_EQUAL) ? 254 : 0;
}

bool QtechOLTDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

InterfaceList *QtechOLTDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, false);
   if (interfaces == nullptr)
      return nullptr;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (SnmpWalk(transport, L".1.3.6.1.4.1.27514.1.11.4.1.1.1", [interfaces](SNMP_Variable *v) { return AddUnit(*v, interfaces); }) !=
       SNMP_ERR_SUCCESS)
      return interfaces;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->index <= UNITS_PER_MODULE)
         continue;
      iface->type = IFTYPE_GPON;
      uint32_t module = iface->location.module;
      uint32_t unit = iface->index - module * UNITS_PER_MODULE;
      ReadUnitText(transport, 22, module, unit, iface->alias, std::size(iface->alias), true);
      ReadUnitText(transport, 13, module, unit, iface->description, std::size(iface->description), true);
      if (!ReadUnitText(transport, 2, module, unit, iface->name, std::size(iface->name), false))
         iface->type = 1;
   }
   return interfaces;
}

void QtechOLTDriver::getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex, const wchar_t *ifName,
                                       uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix,
                                       InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed)
{
   if (ifIndex <= UNITS_PER_MODULE)
   {
      NetworkDeviceDriver::getInterfaceState(context, node, driverData, ifIndex, ifName, ifType, ifTableSuffixLength, ifTableSuffix,
                                             adminState, operState, speed);
      return;
   }
   *adminState = IF_ADMIN_STATE_UP;
   SNMP_Transport *transport = context->getSNMPTransport();
   SNMP_ObjectId oid = UnitObject(3, ifIndex / UNITS_PER_MODULE, ifIndex % UNITS_PER_MODULE);
   int32_t value = 0;
   if (transport == nullptr ||
       SnmpGetEx(transport, nullptr, oid.value(), oid.length(), &value, sizeof(value), 0) != SNMP_ERR_SUCCESS)
      value = 0;
   *operState = (value == 1) ? IF_OPER_STATE_UP : (value == 0) ? IF_OPER_STATE_DOWN : IF_OPER_STATE_UNKNOWN;
}
