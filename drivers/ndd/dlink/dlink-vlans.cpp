// D-Link VLANs: the standard tables first; else the vendor's private VLAN
// tables, found under the device's own system object id, or at a fixed
// place for the DGS-1210 family.
#include "dlink.h"

#include <ndd-port-bitmap.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrv-vlan.h>

#include <cwchar>
#include <iterator>

namespace
{
uint32_t AddNamedVlan(const SNMP_Variable &v, VlanList *vlans)
{
   wchar_t name[256];
   vlans->add(new VlanInfo(static_cast<int32_t>(v.getName().getLastElement()), VLAN_PRM_BPORT, v.getValueAsString(name, std::size(name))));
   return 0;
}

uint32_t AddEgressPorts(const SNMP_Variable &v, VlanList *vlans)
{
   VlanInfo *vlan = vlans->findById(static_cast<int>(v.getName().getLastElement()));
   if (vlan == nullptr)
      return 0;
   uint8_t bitmap[4096];
   size_t length = v.getRawValue(bitmap, sizeof(bitmap));
   DecodePortBitmap(bitmap, length, vlan, BitmapPortForm::NUMBER, false);
   return 0;
}

// The names walk, then the egress walk; null (after the failure's log
// line) when either fails.
VlanList *ReadVendorVlans(SNMP_Transport *transport, const NObject *node, const wchar_t *namesRoot, const wchar_t *egressRoot,
                          const wchar_t *namesFailure, const wchar_t *egressFailure)
{
   auto vlans = new VlanList(8);
   if (SnmpWalk(transport, namesRoot, [vlans](SNMP_Variable *v) { return AddNamedVlan(*v, vlans); }) != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_DLINK, 5, namesFailure, NodeName(node), NodeId(node), namesRoot);
      delete vlans;
      return nullptr;
   }
   if (SnmpWalk(transport, egressRoot, [vlans](SNMP_Variable *v) { return AddEgressPorts(*v, vlans); }) != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_DLINK, 5, egressFailure, NodeName(node), NodeId(node), egressRoot);
      delete vlans;
      return nullptr;
   }
   return vlans;
}
} // namespace

VlanList *DLinkDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   ovlog_debug_tag(DEBUG_TAG_DLINK, 6, L"DLinkDriver::getVlans(%ls [%u]): Processing VLANs", NodeName(node), NodeId(node));
   VlanList *standard = NetworkDeviceDriver::getVlans(context, node, driverData);
   if (standard != nullptr && standard->size() > 0)
   {
      ovlog_debug_tag(DEBUG_TAG_DLINK, 5, L"DLinkDriver::getVlans(%ls [%u]): standard VLAN reading method successful (%d entries)",
                      NodeName(node), NodeId(node), standard->size());
      return standard;
   }
   delete standard;

   SNMP_Transport *transport = context->getSNMPTransport();
   wchar_t objectId[256];
   if (transport == nullptr ||
       SnmpGetEx(transport, L".1.3.6.1.2.1.1.2.0", nullptr, 0, objectId, sizeof(objectId), SG_STRING_RESULT) != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_DLINK, 5, L"DLinkDriver::getVlans(%ls [%u]): cannot read system OID from device", NodeName(node),
                      NodeId(node));
      return nullptr;
   }
   // The vendor tables are named from the text without its leading dot.
   const wchar_t *base = (objectId[0] == L'.') ? objectId + 1 : objectId;
   ovlog_debug_tag(DEBUG_TAG_DLINK, 6, L"DLinkDriver::getVlans(%ls [%u]): trying custom methods (device OID = %ls)", NodeName(node),
                   NodeId(node), base);

   if (wcsncmp(base, L"1.3.6.1.4.1.171.10.153.", 23) == 0)
   {
      ovlog_debug_tag(DEBUG_TAG_DLINK, 5, L"DLinkDriver::getVlans: got device with ID: %u  system OID [%ls] it's a DGS-1210 variant",
                      NodeId(node), base);
      return ReadVendorVlans(transport, node, L".1.3.6.1.4.1.171.11.153.1000.7.6.1.1", L".1.3.6.1.4.1.171.11.153.1000.7.6.1.2",
                             L"DLinkDriver::getVlans(%ls [%u]): cannot get VLAN names for DGS-1210 series switch",
                             L"DLinkDriver::getVlans(%ls [%u]): cannot get VLAN ports for DGS-1210 series switch");
   }

   wchar_t namesRoot[128], egressRoot[128];
   swprintf(namesRoot, std::size(namesRoot), L"%ls.1.7.6.1.1", base);
   swprintf(egressRoot, std::size(egressRoot), L"%ls.1.7.6.1.2", base);
   ovlog_debug_tag(DEBUG_TAG_DLINK, 6, L"DLinkDriver::getVlans(%ls [%u]): reading VLAN names from %ls", NodeName(node), NodeId(node),
                   namesRoot);
   return ReadVendorVlans(transport, node, namesRoot, egressRoot, L"DLinkDriver::getVlans(%ls [%u]): cannot get VLAN names from %ls",
                          L"DLinkDriver::getVlans(%ls [%u]): cannot get VLAN egress ports from %ls");
}
