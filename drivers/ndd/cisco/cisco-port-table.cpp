// Front-panel ports from a switch port table indexed by module and port
// whose values are ifIndexes, as both Catalyst tables are.
#include "cisco.h"

#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>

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
   if (rc == SNMP_ERR_SUCCESS)
      return interfaces;
   ovlog_debug_tag(DEBUG_TAG_CISCO, 5, L"%ls::getInterfaces: switch port table walk failed (%ls)", driverClass, SnmpGetErrorText(rc));
   delete interfaces;
   return nullptr;
}
