// Allied Telesis switches: the rating and device check, the GS950 family
// learned at analysis, ports placed from the vendor's port table (or, on a
// GS950, where ifConnectorPresent says so), and VLANs from the standard
// tables or else the vendor's.
#include "allied-telesis.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>
#include <ovsrv-vlan.h>
#include <ovversion.h>

#include <iterator>

namespace
{
const wchar_t IS_GS950[] = L".alliedTelesis.isGS950";
const wchar_t GS950_OBJECT[] = L".1.3.6.1.4.1.207.1.4.167.81.1.3.0";

bool CanRead(SNMP_Transport *transport, const wchar_t *oid)
{
   uint8_t buffer[256];
   return SnmpGet(transport->getSnmpVersion(), transport, oid, nullptr, 0, buffer, sizeof(buffer), SG_RAW_RESULT) == SNMP_ERR_SUCCESS;
}

SNMP_ObjectId Instance(const wchar_t *column, uint32_t index)
{
   SNMP_ObjectId oid = SNMP_ObjectId::parse(column);
   oid.extend(index);
   return oid;
}

void PlaceGS950Port(SNMP_Transport *transport, InterfaceInfo *iface)
{
   SNMP_ObjectId oid = Instance(L".1.3.6.1.2.1.31.1.1.1.17", iface->index);
   int32_t connectorPresent;
   if (SnmpGetEx(transport, nullptr, oid.value(), oid.length(), &connectorPresent, sizeof(connectorPresent), 0) == SNMP_ERR_SUCCESS &&
       connectorPresent == 1)
   {
      iface->isPhysicalPort = true;
      iface->location.port = iface->index;
   }
}

void PlaceFromPortTable(SNMP_Transport *transport, InterfaceInfo *iface)
{
   auto answer = SnmpGetAll(
       transport, {Instance(L".1.3.6.1.4.1.207.8.33.9.1.1.1.2", iface->index), Instance(L".1.3.6.1.4.1.207.8.33.9.1.1.1.3", iface->index)},
       true);
   if (answer == nullptr)
      return;
   iface->location.module = static_cast<uint32_t>(answer->getVariable(0)->getValueAsInt());
   iface->location.port = static_cast<uint32_t>(answer->getVariable(1)->getValueAsInt());
   iface->isPhysicalPort = true;
}

void AddVendorPorts(SNMP_Transport *transport, VlanInfo *vlan)
{
   uint32_t id = static_cast<uint32_t>(vlan->getVlanId());
   auto answer =
       SnmpGetAll(transport, {Instance(L".1.3.6.1.4.1.207.8.33.8.1.1.5", id), Instance(L".1.3.6.1.4.1.207.8.33.8.1.1.4", id)}, true);
   if (answer == nullptr)
      return;
   for (int i = 0; i < 2; i++)
   {
      wchar_t list[1024];
      AddPortListToVlan(answer->getVariable(i)->getValueAsString(list, std::size(list)), vlan);
   }
}
} // namespace

const wchar_t *AlliedTelesisDriver::getName() const
{
   return L"AT";
}

const wchar_t *AlliedTelesisDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int AlliedTelesisDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 207, 1};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool AlliedTelesisDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return transport != nullptr && (CanRead(transport, L".1.3.6.1.4.1.207.8.33.1.1.0") || CanRead(transport, GS950_OBJECT));
}

void AlliedTelesisDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport != nullptr && CanRead(transport, GS950_OBJECT))
      node->setCustomAttribute(IS_GS950, SharedString(L"true"), 0, StateChange::IGNORE);
}

InterfaceList *AlliedTelesisDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   SNMP_Transport *transport = context->getSNMPTransport();
   if (interfaces == nullptr || transport == nullptr)
      return interfaces;
   bool isGS950 = node->getCustomAttributeAsBoolean(IS_GS950, false);
   for (int i = 0; i < interfaces->size(); i++)
   {
      if (isGS950)
         PlaceGS950Port(transport, interfaces->get(i));
      else
         PlaceFromPortTable(transport, interfaces->get(i));
   }
   return interfaces;
}

VlanList *AlliedTelesisDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   VlanList *vlans = NetworkDeviceDriver::getVlans(context, node, driverData);
   if (vlans != nullptr && vlans->size() > 0)
      return vlans;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return vlans;
   if (vlans == nullptr)
      vlans = new VlanList(8);
   if (SnmpWalk(transport, L".1.3.6.1.4.1.207.8.33.8.1.1.2",
                [vlans](SNMP_Variable *v)
                {
                   wchar_t name[256];
                   vlans->add(new VlanInfo(static_cast<int32_t>(v->getName().getLastElement()), VLAN_PRM_PHYLOC,
                                           v->getValueAsString(name, std::size(name))));
                   return static_cast<uint32_t>(0);
                }) != SNMP_ERR_SUCCESS)
   {
      delete vlans;
      return nullptr;
   }
   for (int i = 0; i < vlans->size(); i++)
      AddVendorPorts(transport, vlans->get(i));
   return vlans;
}
