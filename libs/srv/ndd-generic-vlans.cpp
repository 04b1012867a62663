// The generic driver's VLANs from Q-BRIDGE-MIB: names, untagged and egress ports, current
// membership when the device has it, else the configured one.
#include "ndd-generic.h"

#include <ovsrv-vlan.h>
#include <ovsrvndd.h>

namespace
{
// Builds the list in an order that matters: the name walk creates the VLANs, and the port walks
// then look them up by id and add member ports. The configured egress lists are read only when the
// walk of the current ones yields no row. If a walk that is needed fails, the half-filled list is
// deleted and the caller gets null; otherwise the caller receives the list.
const uint32_t OID_VLAN_STATIC_NAME[] = {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 3, 1, 1};
const uint32_t OID_VLAN_CURRENT_UNTAGGED_PORTS[] = {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 2, 1, 5};
const uint32_t OID_VLAN_CURRENT_EGRESS_PORTS[] = {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 2, 1, 4};
const uint32_t OID_VLAN_STATIC_EGRESS_PORTS[] = {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 3, 1, 2};
const size_t MAX_PORT_LIST_BYTES = 4096;

// A PortList: byte i, bit 7 is port 8i+1 and bit 0 port 8i+8.
void AddMemberPorts(VlanInfo *vlan, const SNMP_Variable &portList, bool flag)
{
   BYTE bytes[MAX_PORT_LIST_BYTES];
   size_t count = portList.getRawValue(bytes, MAX_PORT_LIST_BYTES);
   // For example, 0x41 in byte 1 has the bits 0x40 and 0x01 set, which gives ports 8 + 1 + 1 = 10
   // and 8 + 7 + 1 = 16.
   for (size_t i = 0; i < count; i++)
      for (uint32_t bit = 0; bit < 8; bit++)
         if ((bytes[i] & (0x80 >> bit)) != 0)
            vlan->add(static_cast<uint32_t>(i * 8 + bit + 1), flag);
}

uint32_t ReadPortLists(SNMP_Transport *transport, const uint32_t *root, size_t rootLength, VlanList *vlans, bool flag,
                       bool *found = nullptr)
{
   return SnmpWalk(transport, root, rootLength,
                   [vlans, flag, found](SNMP_Variable *v) -> uint32_t
                   {
                      // Set for any row, even one whose VLAN is not in the list, because the
                      // question is whether the device fills this table.
                      if (found != nullptr)
                         *found = true;
                      // The VLAN id is the last index element in both the static and the current
                      // table, although the current one has a time mark before it. Rows for an id
                      // without a name row are passed over.
                      VlanInfo *vlan = vlans->findById(static_cast<int>(v->getName().getLastElement()));
                      if (vlan != nullptr)
                         AddMemberPorts(vlan, *v, flag);
                      return SNMP_ERR_SUCCESS;
                   });
}

uint32_t ReadVlanNames(SNMP_Transport *transport, VlanList *vlans)
{
   return SnmpWalk(transport, OID_VLAN_STATIC_NAME, OidLength(OID_VLAN_STATIC_NAME),
                   [vlans](SNMP_Variable *v) -> uint32_t
                   {
                      wchar_t name[256];
                      v->getValueAsString(name, 256);
                      vlans->add(new VlanInfo(static_cast<int32_t>(v->getName().getLastElement()), VLAN_PRM_BPORT, name));
                      return SNMP_ERR_SUCCESS;
                   });
}

// Current membership, when the device has it, says more than the configured one.
bool ReadVlans(SNMP_Transport *transport, VlanList *vlans)
{
   bool currentEgress = false;
   // The chain stops at the first failure, and the names must come first, since without them the
   // port walks would find no VLAN to fill.
   if (ReadVlanNames(transport, vlans) != SNMP_ERR_SUCCESS ||
       ReadPortLists(transport, OID_VLAN_CURRENT_UNTAGGED_PORTS, OidLength(OID_VLAN_CURRENT_UNTAGGED_PORTS), vlans, false) !=
           SNMP_ERR_SUCCESS ||
       ReadPortLists(transport, OID_VLAN_CURRENT_EGRESS_PORTS, OidLength(OID_VLAN_CURRENT_EGRESS_PORTS), vlans, true, &currentEgress) !=
           SNMP_ERR_SUCCESS)
      return false;
   // A walk that succeeds without rows leaves currentEgress false, which is what leads to the
   // configured lists.
   return currentEgress ||
          ReadPortLists(transport, OID_VLAN_STATIC_EGRESS_PORTS, OidLength(OID_VLAN_STATIC_EGRESS_PORTS), vlans, false) == SNMP_ERR_SUCCESS;
}
} // namespace

VlanList *NetworkDeviceDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto *vlans = new VlanList(8);
   if (ReadVlans(transport, vlans))
      return vlans;
   delete vlans;
   return nullptr;
}
