// HPE iLO server management controllers: the controller model and firmware,
// its own NIC table as the whole interface list, and the NICs' states.
#include "hpe.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <arpa/inet.h>

#include <cstdio>
#include <iterator>
#include <memory>

namespace
{
const wchar_t *const MODEL_NAMES[] = {L"EISA Remote Insight",
                                      L"PCI Remote Insight",
                                      L"Remote Insight Lights-Out",
                                      L"Integrated Remote Insight Lights-Out",
                                      L"Remote Insight Lights-Out Version II",
                                      L"Integrated Lights-Out 2",
                                      L"Integrated Lights-Out 100",
                                      L"Integrated Lights-Out 3",
                                      L"Integrated Lights-Out 4",
                                      L"Integrated Lights-Out 5"}; // model codes 2 to 11

// Parsed once for the library's lifetime: the NIC table's admin state column.
const SNMP_ObjectId &NicStateColumn()
{
   static const SNMP_ObjectId column = SNMP_ObjectId::parse(L"1.3.6.1.4.1.232.9.2.5.1.1.7");
   return column;
}

SNMP_ObjectId Column(const SNMP_ObjectId &row, uint32_t column)
{
   SNMP_ObjectId oid(row);
   oid.changeElement(12, column);
   return oid;
}

// An address or mask as the controller gives it: IpAddress values the
// library already turns into host order, plain integers in network order.
uint32_t HostOrderAddress(const SNMP_Variable &v)
{
   return (v.getType() == ASN_IP_ADDR) ? v.getValueAsUInt() : ntohl(v.getValueAsUInt());
}

uint32_t AddNic(SNMP_Transport *transport, const SNMP_Variable &row, InterfaceList *interfaces)
{
   const SNMP_ObjectId &name = row.getName();
   auto answer =
       SnmpGetAll(transport, {Column(name, 4), Column(name, 5), Column(name, 6), Column(name, 12), Column(name, 9), Column(name, 3)}, true);
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   auto iface = new InterfaceInfo(name.getLastElement());
   row.getValueAsString(iface->name, std::size(iface->name));
   if (iface->name[0] == 0)
      swprintf(iface->name, std::size(iface->name), L"eth%u", iface->index);
   answer->getVariable(0)->getRawValue(iface->macAddr, sizeof(iface->macAddr));
   iface->ipAddrList.add(
       InetAddress(HostOrderAddress(*answer->getVariable(1)), MaskPrefixLength(HostOrderAddress(*answer->getVariable(2)))));
   iface->mtu = answer->getVariable(3)->getValueAsUInt();
   iface->speed = static_cast<uint64_t>(answer->getVariable(4)->getValueAsUInt()) * 1000000;
   int32_t kind = answer->getVariable(5)->getValueAsInt();
   iface->type = (kind == 2) ? 6 : (kind == 3) ? 9 : 1;
   interfaces->add(iface);
   return SNMP_ERR_SUCCESS;
}

SNMP_ObjectId NicStateObject(uint32_t column, uint32_t ifIndex)
{
   SNMP_ObjectId oid = NicStateColumn();
   oid.changeElement(12, column);
   oid.extend(ifIndex);
   return oid;
}
} // namespace

const wchar_t *ILODriver::getName() const
{
   return L"HPE-ILO";
}

const wchar_t *ILODriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int ILODriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 232, 9, 4};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

bool ILODriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool ILODriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Hewlett Packard Enterprise", std::size(hwInfo->vendor));
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return true;
   auto answer =
       SnmpGetAll(transport, {SNMP_ObjectId::parse(L"1.3.6.1.4.1.232.9.2.2.21.0"), SNMP_ObjectId::parse(L"1.3.6.1.4.1.232.9.2.2.2.0")});
   if (answer == nullptr)
      return true;
   int32_t model = answer->getVariable(0)->getValueAsInt();
   if (model >= 2 && model <= 11)
      wcslcpy(hwInfo->productName, MODEL_NAMES[model - 2], std::size(hwInfo->productName));
   const SNMP_Variable *firmware = answer->getVariable(1);
   if (firmware->getType() == ASN_OCTET_STRING)
      firmware->getValueAsString(hwInfo->productVersion, std::size(hwInfo->productVersion));
   return true;
}

InterfaceList *ILODriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto interfaces = new InterfaceList(8);
   if (SnmpWalk(transport, L"1.3.6.1.4.1.232.9.2.5.1.1.2",
                [transport, interfaces](SNMP_Variable *v) { return AddNic(transport, *v, interfaces); }) == SNMP_ERR_SUCCESS)
      return interfaces;
   delete interfaces;
   return nullptr;
}

void ILODriver::getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex, const wchar_t *ifName,
                                  uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix, InterfaceAdminState *adminState,
                                  InterfaceOperState *operState, uint64_t *speed)
{
   *adminState = IF_ADMIN_STATE_UNKNOWN;
   *operState = IF_OPER_STATE_UNKNOWN;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return;
   auto answer = SnmpGetAll(transport, {NicStateObject(7, ifIndex), NicStateObject(11, ifIndex), NicStateObject(9, ifIndex)}, true);
   if (answer == nullptr)
      return;
   int32_t configured = answer->getVariable(0)->getValueAsInt();
   int32_t condition = answer->getVariable(1)->getValueAsInt();
   *adminState = (configured == 2) ? IF_ADMIN_STATE_UP : (configured == 3) ? IF_ADMIN_STATE_DOWN : IF_ADMIN_STATE_UNKNOWN;
   *operState = (condition == 2 || condition == 3) ? IF_OPER_STATE_UP : (condition == 4) ? IF_OPER_STATE_DOWN : IF_OPER_STATE_UNKNOWN;
   *speed = static_cast<uint64_t>(answer->getVariable(2)->getValueAsUInt()) * 1000000;
}

void ILODriver::listInterfaceStateObjects(NObject *node, DriverData *driverData, uint32_t ifIndex, int ifTableSuffixLength,
                                          const uint32_t *ifTableSuffix, uint64_t lastSpeed, std::vector<SNMP_ObjectId> *objects)
{
   for (uint32_t column : {7, 11, 9})
      objects->push_back(NicStateObject(column, ifIndex));
}
