// FortiGate firewalls, physical or virtual: hardware identity from the
// entity and vendor scalars, virtual appliances told by their model name,
// and the oper state of an IPsec tunnel interface from the tunnel table.
#include "fortinet.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwctype>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
const wchar_t MODEL_NAME[] = L".1.3.6.1.2.1.47.1.1.1.1.13.1";

// The answer to one GET of the objects, or null on a request error.
std::unique_ptr<SNMP_PDU> GetObjects(SNMP_Transport *transport, const std::vector<const wchar_t *> &objects)
{
   std::vector<SNMP_ObjectId> oids;
   for (const wchar_t *oid : objects)
      oids.push_back(SNMP_ObjectId::parse(oid));
   return SnmpGetAnswer(transport, oids);
}

const uint32_t TUNNEL_NAME_COLUMN[] = {1, 3, 6, 1, 4, 1, 12356, 101, 12, 2, 2, 1, 2};
const uint32_t TUNNEL_STATUS_COLUMN = 20;
const uint32_t TUNNEL_DOWN = 1;
const uint32_t TUNNEL_UP = 2;
} // namespace

const wchar_t *FortiGateDriver::getName() const
{
   return L"FORTIGATE";
}

const wchar_t *FortiGateDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int FortiGateDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 12356, 101, 1};
   return IsUnderPrefix(oid, prefix) ? 250 : 0;
}

bool FortiGateDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool FortiGateDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   auto answer = GetObjects(transport, {MODEL_NAME, L".1.3.6.1.4.1.12356.100.1.1.1.0", L".1.3.6.1.4.1.12356.101.4.1.1.0"});
   if (answer == nullptr)
      return false;
   if (answer->getNumVariables() != 3)
   {
      ovlog_debug_tag(DEBUG_TAG_FORTINET, 4, L"Malformed device response in FortiGateDriver::getHardwareInformation(%ls [%u])",
                      NodeName(node), NodeId(node));
      return false;
   }
   wcslcpy(hwInfo->vendor, L"Fortinet", std::size(hwInfo->vendor));
   answer->getVariable(0)->getValueAsString(hwInfo->productName, std::size(hwInfo->productName));
   HyphenateModelName(hwInfo->productName);
   answer->getVariable(1)->getValueAsString(hwInfo->serialNumber, std::size(hwInfo->serialNumber));
   answer->getVariable(2)->getValueAsString(hwInfo->productVersion, std::size(hwInfo->productVersion));
   return true;
}

bool FortiGateDriver::getVirtualizationType(DeviceContext *context, NObject *node, DriverData *driverData, VirtualizationType *type)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return false;
   auto answer = GetObjects(transport, {MODEL_NAME});
   if (answer == nullptr)
      return false;
   if (answer->getNumVariables() != 1)
   {
      ovlog_debug_tag(DEBUG_TAG_FORTINET, 4, L"Malformed device response in FortiGateDriver::getVirtualizationType(%ls [%u])",
                      NodeName(node), NodeId(node));
      return false;
   }
   wchar_t model[128];
   answer->getVariable(0)->getValueAsString(model, std::size(model));
   for (wchar_t *p = model; *p != 0; p++)
      *p = static_cast<wchar_t>(towupper(*p));
   *type = (wcsstr(model, L"_VM") != nullptr || wcsstr(model, L"-VM") != nullptr) ? VTYPE_VIRTUAL_MACHINE : VTYPE_NONE;
   return true;
}

void FortiGateDriver::getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex,
                                        const wchar_t *ifName, uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix,
                                        InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed)
{
   NetworkDeviceDriver::getInterfaceState(context, node, driverData, ifIndex, ifName, ifType, ifTableSuffixLength, ifTableSuffix, adminState,
                                          operState, speed);
   SNMP_Transport *transport = context->getSNMPTransport();
   if (ifType != 131 || *adminState != IF_ADMIN_STATE_UP || transport == nullptr)
      return;

   uint32_t row[2] = {0, 0};
   SnmpWalk(transport, TUNNEL_NAME_COLUMN, std::size(TUNNEL_NAME_COLUMN),
            [&](SNMP_Variable *v)
            {
               wchar_t name[256];
               if (wcscmp(v->getValueAsString(name, std::size(name)), ifName) != 0)
                  return static_cast<uint32_t>(0);
               const SNMP_ObjectId &oid = v->getName();
               row[0] = oid.getElement(oid.length() - 2);
               row[1] = oid.getLastElement();
               ovlog_debug_tag(DEBUG_TAG_FORTINET, 6, L"FortiGateDriver::getInterfaceState(%ls [%u]): found tunnel entry for interface \"%ls\"",
                               NodeName(node), NodeId(node), ifName);
               return static_cast<uint32_t>(SNMP_ERR_COMPLETED);
            });
   if (row[0] == 0)
      return;

   SNMP_ObjectId status(TUNNEL_NAME_COLUMN, std::size(TUNNEL_NAME_COLUMN));
   status.changeElement(std::size(TUNNEL_NAME_COLUMN) - 1, TUNNEL_STATUS_COLUMN);
   status.extend(row, 2);
   int32_t state;
   if (SnmpGetEx(transport, nullptr, status.value(), status.length(), &state, sizeof(state), 0) != SNMP_ERR_SUCCESS)
      return;
   ovlog_debug_tag(DEBUG_TAG_FORTINET, 6, L"FortiGateDriver::getInterfaceState(%ls [%u]): tunnel \"%ls\" state %d", NodeName(node), NodeId(node),
                   ifName, state);
   *operState = (state == TUNNEL_DOWN) ? IF_OPER_STATE_DOWN : (state == TUNNEL_UP) ? IF_OPER_STATE_UP : IF_OPER_STATE_UNKNOWN;
}
