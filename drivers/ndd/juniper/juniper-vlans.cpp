// VLANs of Junos devices, from whichever source the device has: the
// layer-2 VLAN table (read through the dot1q table, whose port lists these
// devices give as decimal text), the older vendor VLAN and port tables, or
// the standard method.
#include "juniper.h"

#include <ndd-snmp-walk.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrv-vlan.h>
#include <ovstrlist.h>

#include <cwctype>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A column of dot1qVlanStaticTable: 1 is the name, 2 the egress ports and 4 the untagged ports.
// The VLAN ID is the last element of each object's name.
std::vector<uint32_t> Dot1qColumn(uint32_t column)
{
   return {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 3, 1, column};
}

// A list such as "1,12,40" passes, and so does an empty value. A byte other than a digit or a
// comma marks the value as a binary port map.
bool IsTextPortList(const SNMP_Variable &v)
{
   uint8_t bytes[1024];
   size_t length = v.getRawValue(bytes, sizeof(bytes));
   for (size_t i = 0; i < length; i++)
   {
      if (!isdigit(bytes[i]) && bytes[i] != ',')
         return false;
   }
   return true;
}

// "default+1" for VLAN 1 is "default": a "+<vlan id>" ending is the device's own addition.
String VlanName(const wchar_t *name, uint32_t vlanId)
{
   const wchar_t *plus = wcsrchr(name, L'+');
   if (plus == nullptr || plus[1] == 0)
      return String(name);
   wchar_t *end;
   unsigned long number = wcstoul(plus + 1, &end, 10);
   // The digit test is needed because wcstoul would also accept a blank or a sign after the plus.
   // The number must be this VLAN's own ID: "lab+2" is shortened for VLAN 2 but kept whole for
   // VLAN 3.
   if (*end != 0 || !iswdigit(plus[1]) || number != vlanId)
      return String(name);
   return String(name, plus - name);
}

uint32_t ProcessVlanPortRecord(SNMP_Variable *v, VlanList *vlans, bool flag)
{
   VlanInfo *vlan = vlans->findById(static_cast<int>(v->getName().getLastElement()));
   // Ports of a VLAN that the name column did not list are skipped, and success is returned so
   // that the walk goes on.
   if (vlan == nullptr)
      return SNMP_ERR_SUCCESS;
   std::vector<wchar_t> text(4097);
   v->getValueAsString(text.data(), text.size());
   StringList ports = String(text.data()).split(L",", true);
   // Each part of the text is one decimal port number: "1,12,40" adds ports 1, 12 and 40, all with
   // the same flag.
   for (int i = 0; i < ports.size(); i++)
      vlan->add(static_cast<uint32_t>(wcstoul(ports.get(i), nullptr, 10)), flag);
   return SNMP_ERR_SUCCESS;
}

// The VLAN table's tag column (5) gives the VLANs; the same row's name (2)
// and port set (4) lead to the members in the port table.
VlanInfo *VendorTableVlan(const SNMP_Snapshot &vlanTable, const SNMP_Snapshot &portTable, const SNMP_Variable &tag)
{
   SNMP_ObjectId oid = tag.getName();
   wchar_t name[257] = L"";
   uint32_t portSet = 0;
   if (oid.length() > 1)
   {
      // The name ends in column and row, so changing the last element but one moves to another
      // column of the same row: a tag at 5.7 leads to the name at 2.7 and the port set at 4.7. A
      // missing name stays empty and a missing port set becomes 0.
      oid.changeElement(oid.length() - 2, 2);
      const SNMP_Variable *nameEntry = vlanTable.get(oid);
      if (nameEntry != nullptr)
         nameEntry->getValueAsString(name, std::size(name));
      oid.changeElement(oid.length() - 2, 4);
      const SNMP_Variable *setEntry = vlanTable.get(oid);
      portSet = (setEntry != nullptr) ? setEntry->getValueAsUInt() : 0;
   }
   auto vlan = new VlanInfo(tag.getValueAsInt(), VLAN_PRM_BPORT, name);
   // Port table names end in port set and port number. Walking on while the name starts with this
   // port set visits only its members, and the last element is the port to add.
   SNMP_ObjectId members{1, 3, 6, 1, 4, 1, 2636, 3, 40, 1, 5, 1, 7, 1, 5, portSet};
   for (const SNMP_Variable *port = portTable.getNext(members); port != nullptr && port->getName().startsWith(members);
        port = portTable.getNext(port->getName()))
      vlan->add(port->getName().getLastElement(), false);
   return vlan;
}

VlanList *ReadVendorTableVlans(const SNMP_Snapshot &vlanTable, const SNMP_Snapshot &portTable)
{
   const SNMP_ObjectId tagColumn{1, 3, 6, 1, 4, 1, 2636, 3, 40, 1, 5, 1, 5, 1, 5};
   auto vlans = new VlanList(8);
   // The same kind of walk over the tag column: each row makes one VLAN, and the first name
   // outside the column ends it.
   for (const SNMP_Variable *tag = vlanTable.getNext(tagColumn); tag != nullptr && tag->getName().startsWith(tagColumn);
        tag = vlanTable.getNext(tag->getName()))
      vlans->add(VendorTableVlan(vlanTable, portTable, *tag));
   return vlans;
}
} // namespace

// Null has two meanings, told apart by the flag: with binary true the port lists are not text and
// another method should be used, with binary false a walk has failed.
VlanList *ReadDot1qTextVlans(SNMP_Transport *transport, bool *binary)
{
   *binary = false;
   // A first pass over the egress lists, made before any VLAN is built. It aborts at the first
   // value that is not text.
   SnmpWalk(transport, Dot1qColumn(2),
            [binary](SNMP_Variable *v) -> uint32_t
            {
               if (IsTextPortList(*v))
                  return SNMP_ERR_SUCCESS;
               *binary = true;
               return SNMP_ERR_ABORTED;
            });
   if (*binary)
      return nullptr;

   auto vlans = new VlanList(8);
   // The order matters: the name column must create the VLANs before the port columns can add to
   // them. Ports of column 2 are added with the flag true, those of column 4 afterwards with
   // false. The chain stops at the first failed walk, and the partial list is deleted.
   bool ok = SnmpWalk(transport, Dot1qColumn(1),
                      [vlans](SNMP_Variable *v)
                      {
                         uint32_t vlanId = v->getName().getLastElement();
                         wchar_t name[257];
                         v->getValueAsString(name, std::size(name));
                         vlans->add(new VlanInfo(static_cast<int32_t>(vlanId), VLAN_PRM_BPORT, VlanName(name, vlanId).cstr()));
                         return SNMP_ERR_SUCCESS;
                      }) == SNMP_ERR_SUCCESS &&
             SnmpWalk(transport, Dot1qColumn(2), [vlans](SNMP_Variable *v) { return ProcessVlanPortRecord(v, vlans, true); }) ==
                 SNMP_ERR_SUCCESS &&
             SnmpWalk(transport, Dot1qColumn(4), [vlans](SNMP_Variable *v) { return ProcessVlanPortRecord(v, vlans, false); }) ==
                 SNMP_ERR_SUCCESS;
   if (ok)
      return vlans;
   delete vlans;
   return nullptr;
}

VlanList *JuniperDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   static const uint32_t l2aldVlanColumn[] = {1, 3, 6, 1, 4, 1, 2636, 3, 48, 1, 3, 1, 1, 2};
   uint8_t probe[256];
   if (SnmpGetEx(transport, nullptr, l2aldVlanColumn, std::size(l2aldVlanColumn), probe, sizeof(probe),
                 SG_RAW_RESULT | SG_GET_NEXT_REQUEST) == SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"getVlans: device supports jnxL2aldVlanTable");
      bool binary;
      VlanList *vlans = ReadDot1qTextVlans(transport, &binary);
      // With text lists this result is final, even when it is null after a failed walk. Only
      // binary lists are left to the standard method.
      if (!binary)
         return vlans;
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5,
                      L"getVlansDot1q: dot1qVlanStaticTable seems to contain binary data, fallback to NetworkDeviceDriver::getVlans");
      return NetworkDeviceDriver::getVlans(context, node, driverData);
   }

   std::unique_ptr<SNMP_Snapshot> vlanTable(SNMP_Snapshot::create(transport, L"1.3.6.1.4.1.2636.3.40.1.5.1.5.1"));
   if (vlanTable == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"getVlans: cannot create snapshot of VLAN table, fallback to NetworkDeviceDriver::getVlans");
      return NetworkDeviceDriver::getVlans(context, node, driverData);
   }
   // Both vendor tables are needed, as the VLAN rows hold only the number of a port set and not
   // its ports. If either is unavailable, the standard method takes over.
   std::unique_ptr<SNMP_Snapshot> portTable(SNMP_Snapshot::create(transport, L"1.3.6.1.4.1.2636.3.40.1.5.1.7.1"));
   if (portTable == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"getVlans: cannot create snapshot of port table, fallback to NetworkDeviceDriver::getVlans");
      return NetworkDeviceDriver::getVlans(context, node, driverData);
   }
   return ReadVendorTableVlans(*vlanTable, *portTable);
}
