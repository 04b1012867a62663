// Front-panel ports from a switch port table indexed by module and port
// whose values are ifIndexes, as both Catalyst tables are.
#include "cisco.h"

#include <ndd-interfaces.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovstring.h>

InterfaceList *PlacePortsByPortTable(SNMP_Transport *transport, const uint32_t *column, size_t columnLength, InterfaceList *interfaces,
                                     const std::function<uint32_t(uint32_t)> &moduleNumber, const wchar_t *driverClass)
{
   uint32_t rc = SnmpWalk(transport, column, columnLength,
                          [interfaces, &moduleNumber](SNMP_Variable *v)
                          {
                             InterfaceInfo *iface = interfaces->findByIfIndex(v->getValueAsUInt());
                             if (iface == nullptr)
                                return SNMP_ERR_SUCCESS;
                             const SNMP_ObjectId &name = v->getName();
                             iface->isPhysicalPort = true;
                             iface->location.module = moduleNumber((name.length() >= 2) ? name.getElement(name.length() - 2) : 0);
                             iface->location.port = name.getLastElement();
                             return SNMP_ERR_SUCCESS;
                          });
   return KeepUnlessWalkFailed(interfaces, rc, DEBUG_TAG_CISCO,
                               (String(driverClass) + L"::getInterfaces: switch port table walk failed").cstr());
}
