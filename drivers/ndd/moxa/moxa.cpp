// Moxa EDR industrial routers: the rating, hardware identity, ports and
// their addresses, LLDP port names and VLANs.
#include "moxa.h"

#include <ndd-oid.h>
#include <ndd-port-bitmap.h>
#include <ovsnmp-request.h>
#include <ovsrv-vlan.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwchar>
#include <iterator>

namespace
{
// The routed interface of port n is n + 128.
const uint32_t ROUTED_TWIN = 0x80;

bool ReadText(SNMP_Transport *transport, const wchar_t *oid, wchar_t *buffer, size_t size)
{
   return SnmpGetEx(transport, oid, nullptr, 0, buffer, size * sizeof(wchar_t), SG_STRING_RESULT) == SNMP_ERR_SUCCESS;
}

// The model of a device whose name object does not answer, by its object id.
const wchar_t *KnownModel(const wchar_t *objectId)
{
   static const struct
   {
      const wchar_t *oid, *model;
   } models[] = {{L".1.3.6.1.4.1.8691.6.13", L"EDR-810"}, {L".1.3.6.1.4.1.8691.6.12", L"EDR-G902"}, {L".1.3.6.1.4.1.8691.6.11", L"EDR-G903"}};
   for (const auto &m : models)
   {
      if (wcscmp(objectId, m.oid) == 0)
         return m.model;
   }
   return L"";
}

uint32_t AddVlanPorts(const SNMP_Variable &v, VlanList *vlans)
{
   int id = static_cast<int>(v.getName().getLastElement());
   VlanInfo *vlan = vlans->findById(id);
   if (vlan == nullptr)
   {
      vlan = new VlanInfo(id, VLAN_PRM_IFINDEX);
      vlans->add(vlan);
   }
   uint8_t bitmap[256];
   size_t length = v.getRawValue(bitmap, sizeof(bitmap));
   DecodePortBitmap(bitmap, length, vlan, BitmapPortForm::NUMBER, false);
   return 0;
}
} // namespace

const wchar_t *MoxaEDRDriver::getName() const
{
   return L"MOXA-EDR";
}

const wchar_t *MoxaEDRDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int MoxaEDRDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 8691, 6};
   return IsUnderPrefix(oid, prefix) ? 200 : 0;
}

bool MoxaEDRDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool MoxaEDRDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   wchar_t text[128];
   if (transport == nullptr || !ReadText(transport, L".1.3.6.1.2.1.1.2.0", text, std::size(text)))
      return false;
   // The fixed names and the vendor tables are written with a leading dot.
   wchar_t objectId[128];
   swprintf(objectId, std::size(objectId), L"%ls%ls", (text[0] == L'.') ? L"" : L".", text);
   wcslcpy(hwInfo->vendor, L"Moxa", std::size(hwInfo->vendor));

   wchar_t oid[128];
   swprintf(oid, std::size(oid), L"%ls.1.22.2.0", objectId);
   if (!ReadText(transport, oid, hwInfo->productName, std::size(hwInfo->productName)))
      wcslcpy(hwInfo->productName, KnownModel(objectId), std::size(hwInfo->productName));

   swprintf(oid, std::size(oid), L"%ls.1.22.4.0", objectId);
   wchar_t version[128];
   if (ReadText(transport, oid, version, std::size(version)))
   {
      if (wcslen(version) >= std::size(hwInfo->productVersion))
      {
         wchar_t *space = wcschr(version, L' ');
         if (space != nullptr)
            *space = 0;
      }
      wcslcpy(hwInfo->productVersion, version, std::size(hwInfo->productVersion));
   }
   return true;
}

InterfaceList *MoxaEDRDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->index >= ROUTED_TWIN)
         continue;
      iface->isPhysicalPort = true;
      iface->bridgePort = iface->index;
      iface->location.module = 1;
      iface->location.port = iface->index;
      if (iface->ipAddrList.isEmpty())
         continue;
      InterfaceInfo *twin = interfaces->findByIfIndex(iface->index | ROUTED_TWIN);
      if (twin != nullptr)
         twin->ipAddrList.add(iface->ipAddrList);
      iface->ipAddrList.clear();
   }
   return interfaces;
}

bool MoxaEDRDriver::lldpNameToInterfaceId(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *lldpName,
                                          InterfaceId *id)
{
   const wchar_t *digits = (wcsncmp(lldpName, L"PORT", 4) == 0) ? lldpName + 4 : lldpName;
   if (*digits < L'0' || *digits > L'9')
      return false;
   wchar_t *end;
   unsigned long number = wcstoul(digits, &end, 10);
   if (number == 0 || number > UINT32_MAX || *end != 0)
      return false;
   *id = InterfaceId::byIndex(static_cast<uint32_t>(number));
   return true;
}

VlanList *MoxaEDRDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto vlans = new VlanList(8);
   for (const wchar_t *root :
        {L".1.3.6.1.4.1.8691.6.13.1.21.2.1.2", L".1.3.6.1.4.1.8691.6.13.1.21.2.1.3", L".1.3.6.1.4.1.8691.6.13.1.21.2.1.4"})
   {
      if (SnmpWalk(transport, root, [vlans](SNMP_Variable *v) { return AddVlanPorts(*v, vlans); }) == SNMP_ERR_SUCCESS)
         return vlans;
   }
   delete vlans;
   return nullptr;
}
