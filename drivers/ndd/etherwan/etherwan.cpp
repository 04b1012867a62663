// EtherWAN switches: the rating, hardware identity, ports placed by the
// vendor's port table (whose values name the interfaces) and VLANs whose
// rows give a name, a tagged and an untagged port bitmap.
#include "etherwan.h"

#include <ndd-hardware-query.h>
#include <ndd-interfaces.h>
#include <ndd-oid.h>
#include <ndd-port-bitmap.h>
#include <ndd-snmp-get.h>
#include <ndd-snmp-walk.h>
#include <ovsrv-vlan.h>
#include <ovversion.h>

#include <cwchar>
#include <iterator>

namespace
{
uint32_t PlacePort(const SNMP_Variable &v, InterfaceList *interfaces)
{
   wchar_t name[64];
   v.getValueAsString(name, std::size(name));
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (wcscmp(iface->name, name) != 0)
         continue;
      iface->isPhysicalPort = true;
      iface->location = InterfacePhysicalLocation();
      iface->location.port = v.getName().getLastElement();
      break;
   }
   return 0;
}

SNMP_ObjectId WithColumn(const SNMP_ObjectId &row, uint32_t column)
{
   SNMP_ObjectId oid(row);
   oid.changeElement(oid.length() - 2, column);
   return oid;
}

void DecodeBitmap(const SNMP_Variable &v, VlanInfo *vlan, bool flag)
{
   uint8_t bitmap[64];
   size_t length = v.getRawValue(bitmap, sizeof(bitmap));
   DecodePortBitmap(bitmap, length, vlan, BitmapPortForm::LOCATION, flag);
}

uint32_t AddVlan(SNMP_Transport *transport, const SNMP_Variable &v, VlanList *vlans)
{
   const SNMP_ObjectId &row = v.getName();
   auto answer = SnmpGetAll(transport, {WithColumn(row, 3), WithColumn(row, 8), WithColumn(row, 9)});
   if (answer == nullptr)
      return 0;
   wchar_t name[128];
   auto vlan = new VlanInfo(v.getValueAsInt(), VLAN_PRM_PHYLOC, answer->getVariable(0)->getValueAsString(name, std::size(name)));
   // Untagged last, so a port in both bitmaps ends untagged.
   DecodeBitmap(*answer->getVariable(1), vlan, true);
   DecodeBitmap(*answer->getVariable(2), vlan, false);
   vlans->add(vlan);
   return 0;
}
} // namespace

const wchar_t *EtherWanDriver::getName() const
{
   return L"ETHERWAN";
}

const wchar_t *EtherWanDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int EtherWanDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 2736};
   return IsUnderPrefix(oid, prefix) ? 220 : 0;
}

bool EtherWanDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool EtherWanDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   static const HardwareQuery query = {
       L"EtherWan",
       {{SNMP_ObjectId::parse(L"1.3.6.1.4.1.2736.1.1.1.6.0"), HardwareField::PRODUCT_NAME, 128},
        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.2736.1.1.1.14.0"), HardwareField::PRODUCT_CODE, 32},
        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.2736.1.1.1.9.0"), HardwareField::SERIAL_NUMBER, 128, HardwareTextConversion::MAC_FLAT},
        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.2736.1.1.1.1.0"), HardwareField::PRODUCT_VERSION, 16, HardwareTextConversion::CUT_AT_SPACE}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   return transport != nullptr && ReadScalarHardwareInfo(transport, query, hwInfo);
}

InterfaceList *EtherWanDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (wcscmp(iface->alias, L"(null)") == 0)
         iface->alias[0] = 0;
   }
   uint32_t rc = SnmpWalk(context->getSNMPTransport(), {1, 3, 6, 1, 4, 1, 2736, 1, 1, 2, 2, 1, 2},
                          [interfaces](SNMP_Variable *v) { return PlacePort(*v, interfaces); });
   return KeepUnlessWalkFailed(interfaces, rc, DEBUG_TAG_ETHERWAN, L"EtherWanDriver::getInterfaces: physical port table walk failed");
}

VlanList *EtherWanDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto vlans = new VlanList(8);
   if (SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 2736, 1, 1, 8, 2, 1, 2},
                [transport, vlans](SNMP_Variable *v) { return AddVlan(transport, *v, vlans); }) != SNMP_ERR_SUCCESS)
   {
      delete vlans;
      return nullptr;
   }
   return vlans;
}
