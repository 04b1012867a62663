// TP-Link switches: the rating, hardware identity, ports placed by name and
// VLANs from the vendor's name, trunk and access tables.
#include "tplink.h"

#include <ndd-hardware-query.h>
#include <ndd-interfaces.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>
#include <ovsrv-vlan.h>
#include <ovversion.h>

#include <iterator>
#include <vector>

namespace
{
const wchar_t *NodeName(const NObject *node)
{
   return (node != nullptr) ? node->getName() : L"";
}

uint32_t NodeId(const NObject *node)
{
   return (node != nullptr) ? node->getId() : 0;
}

uint32_t PortListRow(SNMP_Variable *v, VlanList *vlans)
{
   wchar_t list[1024];
   AddVlanPortList(vlans, static_cast<int>(v->getName().getLastElement()), v->getValueAsString(list, std::size(list)));
   return 0;
}
} // namespace

const wchar_t *TPLinkDriver::getName() const
{
   return L"TPLINK";
}

const wchar_t *TPLinkDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int TPLinkDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 11863, 5};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool TPLinkDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool TPLinkDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   static const HardwareQuery query = {L"TP-Link",
                                       {{SNMP_ObjectId::parse(L".1.3.6.1.4.1.11863.6.1.1.6.0"), HardwareField::PRODUCT_CODE, 32},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.11863.6.1.1.1.0"), HardwareField::PRODUCT_NAME, 128},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.11863.6.1.1.5.0"), HardwareField::PRODUCT_VERSION, 16},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.11863.6.1.1.8.0"), HardwareField::SERIAL_NUMBER, 128}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   return transport != nullptr && ReadScalarHardwareInfo(transport, query, hwInfo);
}

InterfaceList *TPLinkDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   // The port names are in ifDescr; ifName holds short forms.
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, false);
   if (interfaces == nullptr)
      return nullptr;
   static const WideRegex pattern(L"^(gigabitEthernet|ten-gigabitEthernet) ([0-9]+)/([0-9]+)/([0-9]+)$", true);
   if (!pattern.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_TPLINK, 6, L"TPlinkDriver::getInterfaces: cannot compile FEX regexp: %hs at offset %d",
                      pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
      return interfaces;
   }
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (pattern.captureAll(iface->name, 31, &groups) != RegexMatchResult::MATCH || groups.size() < 4)
         continue;
      ovlog_debug_tag(DEBUG_TAG_TPLINK, 6, L"TPLinkDriver::getInterfaces: ifName=\"%ls\" ifIndex=%u", iface->name, iface->index);
      iface->isPhysicalPort = true;
      iface->location.chassis = DecimalNumber(groups[1]);
      iface->location.module = DecimalNumber(groups[2]);
      iface->location.port = DecimalNumber(groups[3]);
   }
   return interfaces;
}

bool TPLinkDriver::isValidLldpRemLocalPortNum(const NObject *node, DriverData *driverData)
{
   return false;
}

VlanList *TPLinkDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   ovlog_debug_tag(DEBUG_TAG_TPLINK, 5, L"TPLinkDriver::getVlans: Processing VLANs for nodeId %u", NodeId(node));
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto vlans = new VlanList(8);
   if (SnmpWalk(transport, L".1.3.6.1.4.1.11863.6.14.1.2.1.1.2",
                [vlans](SNMP_Variable *v)
                {
                   wchar_t name[256];
                   vlans->add(new VlanInfo(static_cast<int32_t>(v->getName().getLastElement()), VLAN_PRM_IFINDEX,
                                           v->getValueAsString(name, std::size(name))));
                   return static_cast<uint32_t>(0);
                }) != SNMP_ERR_SUCCESS)
   {
      delete vlans;
      return nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG_TPLINK, 7, L"TPLinkDriver::getVlans(%ls [%u]): Parsing TRUNK ports to VALN bindings", NodeName(node), NodeId(node));
   if (SnmpWalk(transport, L".1.3.6.1.4.1.11863.6.14.1.2.1.1.3", [vlans](SNMP_Variable *v) { return PortListRow(v, vlans); }) !=
       SNMP_ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG_TPLINK, 5, L"TPLinkDriver::getVlans(%ls [%u]): Can't process TAGGED ports to VALN bindings", NodeName(node),
                      NodeId(node));
   ovlog_debug_tag(DEBUG_TAG_TPLINK, 7, L"TPLinkDriver::getVlans(%ls [%u]): Parsing ACCESS ports to VALN bindings", NodeName(node),
                   NodeId(node));
   if (SnmpWalk(transport, L".1.3.6.1.4.1.11863.6.14.1.2.1.1.4", [vlans](SNMP_Variable *v) { return PortListRow(v, vlans); }) !=
       SNMP_ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG_TPLINK, 5, L"TPLinkDriver::getVlans(%ls [%u]): Can't process ACCESS ports to VLAN bindings", NodeName(node),
                      NodeId(node));
   return vlans;
}
