// The VRRP virtual routers a node takes part in, read from the VRRP-MIB:
// each router's interface, state, virtual MAC address and active virtual
// addresses.
#include "ovcore-topology-vrrp.h"

#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>
#include <ovsnmp-variable.h>

#define DEBUG_TAG L"topology.vrrp"

// vrrpAssoIpAddrRowStatus active.
#define VRRP_ROW_ACTIVE 1

bool VrrpRouter::readVirtualIP(SNMP_Transport *transport)
{
   uint32_t root[] = {1, 3, 6, 1, 2, 1, 68, 1, 4, 1, 2, ifIndex, id};
   return SnmpWalk(transport, root, sizeof(root) / sizeof(root[0]),
                   [this](SNMP_Variable *variable)
                   {
                      const SNMP_ObjectId &oid = variable->getName();
                      if ((oid.length() >= 17) && (variable->getValueAsInt() == VRRP_ROW_ACTIVE))
                         virtualAddresses.emplace_back((oid.getElement(13) << 24) | (oid.getElement(14) << 16) | (oid.getElement(15) << 8) |
                                                       oid.getElement(16));
                      return SNMP_ERR_SUCCESS;
                   }) == SNMP_ERR_SUCCESS;
}

// Null when the address cannot be read or is not exactly 6 bytes: a
// shorter one would be read past its end.
static std::unique_ptr<VrrpRouter> ReadRouter(SNMP_Transport *transport, const SNMP_Variable &stateVariable)
{
   const SNMP_ObjectId &oid = stateVariable.getName();
   uint32_t ifIndex = oid.getElement(11);
   uint32_t id = oid.getElement(12);
   uint32_t macOid[] = {1, 3, 6, 1, 2, 1, 68, 1, 3, 1, 2, ifIndex, id};
   SNMP_Variable *mac = nullptr;
   uint32_t rc = SnmpGetVariable(transport, SNMP_ObjectId(macOid, sizeof(macOid) / sizeof(macOid[0])), &mac);
   std::unique_ptr<SNMP_Variable> macOwner(mac);
   if ((rc != SNMP_ERR_SUCCESS) || (mac == nullptr) || (mac->getValueLength() != 6))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"GetVRRPInfo: no usable virtual MAC address for router %u on interface %u", id, ifIndex);
      return nullptr;
   }
   auto router = std::make_unique<VrrpRouter>(id, ifIndex, stateVariable.getValueAsInt(), MacAddress(mac->getValue(), 6));
   if (!router->readVirtualIP(transport))
      return nullptr;
   return router;
}

std::shared_ptr<VrrpInfo> ReadVRRPInfo(SNMP_Transport *transport)
{
   int32_t version;
   if (SnmpGetEx(transport, L".1.3.6.1.2.1.68.1.1.0", nullptr, 0, &version, sizeof(version), 0) != SNMP_ERR_SUCCESS)
      return nullptr;
   auto info = std::make_shared<VrrpInfo>();
   info->version = version;
   uint32_t rc = SnmpWalk(transport, L".1.3.6.1.2.1.68.1.3.1.3",
                          [&](SNMP_Variable *variable)
                          {
                             std::unique_ptr<VrrpRouter> router = ReadRouter(transport, *variable);
                             if (router != nullptr)
                                info->routers.push_back(std::move(*router));
                             return SNMP_ERR_SUCCESS;
                          });
   return (rc == SNMP_ERR_SUCCESS) ? info : nullptr;
}
