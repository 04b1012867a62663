// What both ERS families share: VLANs and their member ports from the
// vendor VLAN table, and an interface for every VLAN that routes (holds an
// IP address of the vendor address table).
#include "avaya.h"

#include <ndd-snmp-get.h>
#include <ndd-snmp-walk.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsrv-vlan.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace
{
const std::vector<uint32_t> VLAN_ID_COLUMN = {1, 3, 6, 1, 4, 1, 2272, 1, 3, 2, 1, 1};
const std::vector<uint32_t> IP_ADDRESS_IFINDEX_COLUMN = {1, 3, 6, 1, 4, 1, 2272, 1, 8, 2, 1, 1};
const size_t VLAN_TABLE_COLUMN = 11; // 0-based, in both tables

// The row's object in another column of its table.
std::vector<uint32_t> InColumn(const SNMP_ObjectId &row, uint32_t column)
{
   std::vector<uint32_t> oid(row.value(), row.value() + row.length());
   if (oid.size() > VLAN_TABLE_COLUMN)
      oid[VLAN_TABLE_COLUMN] = column;
   return oid;
}

uint32_t GetText(SNMP_Transport *transport, const std::vector<uint32_t> &oid, wchar_t *buffer, size_t size)
{
   return SnmpGetEx(transport, nullptr, oid.data(), oid.size(), buffer, size * sizeof(wchar_t), SG_STRING_RESULT);
}

uint32_t GetNumber(SNMP_Transport *transport, const std::vector<uint32_t> &oid, uint32_t *value)
{
   return SnmpGetEx(transport, nullptr, oid.data(), oid.size(), value, sizeof(uint32_t), 0);
}

// The most significant bit of the first byte is port 0.
void AddMemberPorts(const uint8_t *bitmap, size_t size, VlanInfo *vlan)
{
   for (size_t k = 0; k < size; k++)
   {
      for (uint32_t j = 0; j < 8; j++)
      {
         if ((bitmap[k] & (0x80 >> j)) != 0)
            vlan->add(static_cast<uint32_t>(8 * k + j), false);
      }
   }
}

uint32_t AddVlan(SNMP_Transport *transport, const SNMP_Variable &row, VlanList *vlans)
{
   wchar_t name[256] = {};
   uint32_t rc = GetText(transport, InColumn(row.getName(), 2), name, std::size(name));
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   uint8_t bitmap[256] = {};
   std::vector<uint32_t> ports = InColumn(row.getName(), 12);
   rc = SnmpGetEx(transport, nullptr, ports.data(), ports.size(), bitmap, sizeof(bitmap), SG_RAW_RESULT);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   auto vlan = new VlanInfo(row.getValueAsInt(), 0, name);
   AddMemberPorts(bitmap, sizeof(bitmap), vlan);
   vlans->add(vlan);
   return SNMP_ERR_SUCCESS;
}

struct VlanRecord
{
   wchar_t name[64];
   uint32_t vlanId;
   uint32_t ifIndex;
   uint8_t macAddr[6];
};

uint32_t ReadVlanRecord(SNMP_Transport *transport, const SNMP_Variable &row, std::vector<VlanRecord> *records)
{
   VlanRecord record = {};
   record.vlanId = row.getValueAsUInt();
   uint32_t rc = GetText(transport, InColumn(row.getName(), 2), record.name, std::size(record.name));
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetNumber(transport, InColumn(row.getName(), 6), &record.ifIndex);
   if (rc == SNMP_ERR_SUCCESS)
   {
      uint8_t mac[256] = {};
      std::vector<uint32_t> oid = InColumn(row.getName(), 19);
      rc = SnmpGetEx(transport, nullptr, oid.data(), oid.size(), mac, sizeof(mac), SG_RAW_RESULT);
      if (rc == SNMP_ERR_SUCCESS)
         memcpy(record.macAddr, mac, sizeof(record.macAddr));
   }
   records->push_back(record);
   return rc;
}

uint32_t AddVlanInterface(SNMP_Transport *transport, const SNMP_Variable &row, const std::vector<VlanRecord> &records,
                          InterfaceList *interfaces)
{
   uint32_t ifIndex = row.getValueAsUInt();
   const VlanRecord *record = nullptr;
   for (const VlanRecord &r : records)
   {
      if (r.ifIndex == ifIndex)
      {
         record = &r;
         break;
      }
   }
   if (record == nullptr)
      return SNMP_ERR_SUCCESS;
   auto iface = new InterfaceInfo(ifIndex);
   wcslcpy(iface->name, record->name, std::size(iface->name));
   iface->type = 135; // l2vlan
   memcpy(iface->macAddr, record->macAddr, sizeof(iface->macAddr));
   uint32_t address = 0, mask = 0;
   uint32_t rc = GetNumber(transport, InColumn(row.getName(), 2), &address);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetNumber(transport, InColumn(row.getName(), 3), &mask);
   if (rc == SNMP_ERR_SUCCESS)
      iface->ipAddrList.add(InetAddress(address, MaskPrefixLength(mask)));
   interfaces->add(iface);
   return rc;
}
} // namespace

const wchar_t *AvayaERSDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

uint32_t AvayaERSDriver::getSlotSize(NObject *node)
{
   return 64;
}

VlanList *AvayaERSDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto vlans = new VlanList(8);
   uint32_t rc = SnmpWalk(transport, VLAN_ID_COLUMN, [transport, vlans](SNMP_Variable *v) { return AddVlan(transport, *v, vlans); });
   if (rc == SNMP_ERR_SUCCESS)
      return vlans;
   ovlog_debug_tag(DEBUG_TAG_AVAYA, 5, L"AvayaERSDriver::getVlans: VLAN table walk failed (%ls)", SnmpGetErrorText(rc));
   delete vlans;
   return nullptr;
}

void AvayaERSDriver::addVlanInterfaces(SNMP_Transport *transport, InterfaceList *interfaces)
{
   std::vector<VlanRecord> records;
   SnmpWalk(transport, VLAN_ID_COLUMN, [transport, &records](SNMP_Variable *v) { return ReadVlanRecord(transport, *v, &records); });
   SnmpWalk(transport, IP_ADDRESS_IFINDEX_COLUMN,
            [transport, &records, interfaces](SNMP_Variable *v) { return AddVlanInterface(transport, *v, records, interfaces); });
}
