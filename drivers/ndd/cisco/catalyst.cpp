// Catalyst switches with the stack MIB's port table: recognised by the
// stack MIB, ports placed by that table's module and port indexes.
#include "cisco.h"

#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>

#include <iterator>
#include <memory>

namespace
{
const uint32_t PORT_IFINDEX_COLUMN[] = {1, 3, 6, 1, 4, 1, 9, 5, 1, 4, 1, 1, 11};

// The stack MIB may lack its scalar and still have the port table: one
// GET-NEXT into the table tells.
bool HasPortTable(SNMP_Transport *transport)
{
   SNMP_PDU request(SNMP_GET_NEXT_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   request.bindVariable(new SNMP_Variable(SNMP_ObjectId(PORT_IFINDEX_COLUMN, std::size(PORT_IFINDEX_COLUMN))));
   SNMP_PDU *rawResponse = nullptr;
   if (transport->doRequest(&request, &rawResponse) != SNMP_ERR_SUCCESS)
      return false;
   std::unique_ptr<SNMP_PDU> response(rawResponse);
   if (response->getNumVariables() < 1)
      return false;
   const SNMP_Variable *v = response->getVariable(0);
   uint32_t type = v->getType();
   if (type == ASN_NO_SUCH_OBJECT || type == ASN_NO_SUCH_INSTANCE || type == ASN_END_OF_MIBVIEW)
      return false;
   return v->getName().compare(PORT_IFINDEX_COLUMN, std::size(PORT_IFINDEX_COLUMN)) == SNMP_OID_LONGER;
}

// moduleIndex from the table index, unless the module table gives its own number.
uint32_t ModuleNumber(SNMP_Transport *transport, uint32_t moduleIndex)
{
   uint32_t oid[] = {1, 3, 6, 1, 4, 1, 9, 5, 1, 3, 1, 1, 25, moduleIndex};
   uint32_t module;
   if (SnmpGetEx(transport, nullptr, oid, std::size(oid), &module, sizeof(module), 0) == SNMP_ERR_SUCCESS)
      return module;
   return moduleIndex;
}
} // namespace

const wchar_t *CatalystDriver::getName() const
{
   return L"CATALYST-GENERIC";
}

int CatalystDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   return IsCiscoProductId(oid) ? 250 : 0;
}

bool CatalystDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   uint32_t value;
   if (SnmpGetEx(transport, L".1.3.6.1.4.1.9.5.1.2.14.0", nullptr, 0, &value, sizeof(value), 0) == SNMP_ERR_SUCCESS)
      return true;
   return HasPortTable(transport);
}

InterfaceList *CatalystDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = CiscoDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   SNMP_Transport *transport = context->getSNMPTransport();
   return PlacePortsByPortTable(
       transport, PORT_IFINDEX_COLUMN, std::size(PORT_IFINDEX_COLUMN), interfaces,
       [transport](uint32_t moduleIndex) { return ModuleNumber(transport, moduleIndex); }, L"CatalystDriver");
}
