// VLANs of IOS-style devices: names from the VTP table, then the members
// that trunk ports carry and that access ports are assigned, each port by
// its ifIndex.
#include "cisco.h"

#include <ovsnmp-request.h>
#include <ovsrv-vlan.h>

#include <cstring>

namespace
{
// The four bitmap columns of a row cover VLANs 0-1023, 1024-2047, 2048-3071 and 3072-4095.
const uint32_t BITMAP_BASES[] = {0, 1024, 2048, 3072};

// The same row's object in another column of its table.
SNMP_ObjectId OtherColumn(const SNMP_ObjectId &walked, size_t columnIndex, uint32_t column)
{
   SNMP_ObjectId oid(walked);
   oid.changeElement(columnIndex, column);
   return oid;
}

} // namespace

void AddPortToBitmapVlans(VlanList *vlans, uint32_t ifIndex, const uint8_t *bitmap, uint32_t base)
{
   for (size_t i = 0; i < CISCO_VLAN_BITMAP_SIZE; i++)
   {
      if (bitmap[i] == 0)
         continue;
      for (int j = 0; j < 8; j++)
      {
         if (bitmap[i] & (0x80 >> j))
            vlans->addMemberPort(static_cast<int>(base + 8 * i + j), ifIndex, false);
      }
   }
}

namespace
{
// Reads the four bitmap columns of a row and adds the port to each set VLAN.
void AddPortFromBitmapColumns(SNMP_Transport *transport, VlanList *vlans, const SNMP_ObjectId &walked, size_t columnIndex,
                              const uint32_t (&columns)[4], uint32_t ifIndex)
{
   for (int k = 0; k < 4; k++)
   {
      uint8_t bitmap[CISCO_VLAN_BITMAP_SIZE];
      memset(bitmap, 0, sizeof(bitmap));
      SNMP_ObjectId oid = OtherColumn(walked, columnIndex, columns[k]);
      if (SnmpGetEx(transport, nullptr, oid.value(), oid.length(), bitmap, sizeof(bitmap), SG_RAW_RESULT) == SNMP_ERR_SUCCESS)
         AddPortToBitmapVlans(vlans, ifIndex, bitmap, BITMAP_BASES[k]);
   }
}

bool ReadInt32(SNMP_Transport *transport, const SNMP_ObjectId &oid, int32_t *value)
{
   return SnmpGetEx(transport, nullptr, oid.value(), oid.length(), value, sizeof(int32_t), 0) == SNMP_ERR_SUCCESS;
}

uint32_t AddVtpVlan(SNMP_Variable *v, VlanList *vlans)
{
   wchar_t name[257];
   v->getValueAsString(name, 257);
   vlans->add(new VlanInfo(static_cast<int32_t>(v->getName().getLastElement()), VLAN_PRM_IFINDEX, name));
   return SNMP_ERR_SUCCESS;
}

// vlanTrunkPortTable: index ifIndex, column element 14 of the identifier.
uint32_t AddTrunkPort(SNMP_Variable *v, SNMP_Transport *transport, VlanList *vlans)
{
   static const uint32_t bitmapColumns[4] = {4, 17, 18, 19};
   const SNMP_ObjectId &walked = v->getName();
   int32_t dynamicStatus;
   if (!ReadInt32(transport, OtherColumn(walked, 13, 14), &dynamicStatus) || dynamicStatus != 1)
      return SNMP_ERR_SUCCESS;
   uint32_t ifIndex = walked.getLastElement();
   uint32_t nativeVlan = v->getValueAsUInt();
   if (nativeVlan != 0)
      vlans->addMemberPort(static_cast<int>(nativeVlan), ifIndex, true);
   AddPortFromBitmapColumns(transport, vlans, walked, 13, bitmapColumns, ifIndex);
   return SNMP_ERR_SUCCESS;
}

// vmMembershipTable: index ifIndex, column element 14 of the identifier;
// type 3 is a port in several VLANs given by bitmaps.
uint32_t AddMembershipPort(SNMP_Variable *v, SNMP_Transport *transport, VlanList *vlans)
{
   static const uint32_t bitmapColumns[4] = {4, 5, 6, 7};
   const SNMP_ObjectId &walked = v->getName();
   uint32_t ifIndex = walked.getLastElement();
   if (v->getValueAsInt() != 3)
   {
      int32_t vlan;
      if (ReadInt32(transport, OtherColumn(walked, 13, 2), &vlan) && vlan != 0)
         vlans->addMemberPort(vlan, ifIndex, false);
   }
   else
   {
      AddPortFromBitmapColumns(transport, vlans, walked, 13, bitmapColumns, ifIndex);
   }
   return SNMP_ERR_SUCCESS;
}
} // namespace

VlanList *CiscoDeviceDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto vlans = new VlanList(8);
   if (SnmpWalk(transport, L".1.3.6.1.4.1.9.9.46.1.3.1.1.4", [vlans](SNMP_Variable *v) { return AddVtpVlan(v, vlans); }) !=
           SNMP_ERR_SUCCESS ||
       SnmpWalk(transport, L".1.3.6.1.4.1.9.9.46.1.6.1.1.5",
                [transport, vlans](SNMP_Variable *v) { return AddTrunkPort(v, transport, vlans); }) != SNMP_ERR_SUCCESS ||
       SnmpWalk(transport, L".1.3.6.1.4.1.9.9.68.1.2.2.1.1",
                [transport, vlans](SNMP_Variable *v) { return AddMembershipPort(v, transport, vlans); }) != SNMP_ERR_SUCCESS)
   {
      delete vlans;
      return nullptr;
   }
   return vlans;
}
