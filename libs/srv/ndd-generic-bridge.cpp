// The generic driver's bridge ports and forwarding database over SNMP: Q-BRIDGE-MIB entries and
// then BRIDGE-MIB ones, without invalid entries and the device's own addresses.
#include "ndd-generic.h"

#include <ovlog.h>
#include <ovsrvndd.h>

#include <algorithm>

namespace
{
const uint32_t OID_BASE_PORT_IF_INDEX[] = {1, 3, 6, 1, 2, 1, 17, 1, 4, 1, 2};
const uint32_t OID_Q_TP_FDB_PORT[] = {1, 3, 6, 1, 2, 1, 17, 7, 1, 2, 2, 1, 2};
const uint32_t OID_TP_FDB_ADDRESS[] = {1, 3, 6, 1, 2, 1, 17, 4, 3, 1, 1};
const size_t Q_TP_FDB_COLUMN = 12;
const size_t TP_FDB_COLUMN = 10;

// Entries a device reports as invalid (2) or as its own address (4) are no topology facts.
bool IsReportedStatus(uint32_t status)
{
   return status == 1 || status == 3 || status == 5 || status == 6;
}

ForwardingDatabaseEntry NewEntry(uint32_t bridgePort, const MacAddress &macAddr, uint16_t vlanId, uint16_t status)
{
   ForwardingDatabaseEntry entry = {};
   entry.bridgePort = bridgePort;
   entry.macAddr = macAddr;
   entry.vlanId = vlanId;
   entry.type = status;
   return entry;
}

// dot1qTpFdbTable: index = filtering database id, MAC address (six elements).
uint32_t TakeQBridgeEntry(SNMP_Transport *transport, const SNMP_Variable &portVar, StructArray<ForwardingDatabaseEntry> *fdb)
{
   uint32_t port = portVar.getValueAsUInt();
   if (port == 0)
      return SNMP_ERR_SUCCESS;
   const SNMP_ObjectId &name = portVar.getName();
   SNMP_ObjectId statusOid = OidWithColumn(name, Q_TP_FDB_COLUMN, 3);
   uint32_t status;
   uint32_t rc = SnmpGetEx(transport, nullptr, statusOid.value(), statusOid.length(), &status, sizeof(status), 0);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   if (!IsReportedStatus(status) || name.length() < 7)
      return SNMP_ERR_SUCCESS;
   uint8_t mac[6];
   for (size_t i = 0; i < 6; i++)
      mac[i] = static_cast<uint8_t>(std::min<uint32_t>(name.getElement(name.length() - 6 + i), 255));
   fdb->add(NewEntry(port, MacAddress(mac, 6), static_cast<uint16_t>(name.getElement(name.length() - 7)), static_cast<uint16_t>(status)));
   return SNMP_ERR_SUCCESS;
}

uint32_t TakeBridgeEntry(SNMP_Transport *transport, const SNMP_Variable &addressVar, StructArray<ForwardingDatabaseEntry> *fdb)
{
   const SNMP_ObjectId &name = addressVar.getName();
   SNMP_PDU *response;
   uint32_t rc = SnmpGetObjects(transport, {OidWithColumn(name, TP_FDB_COLUMN, 2), OidWithColumn(name, TP_FDB_COLUMN, 3)}, &response);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   if (response->getNumVariables() == 2)
   {
      uint32_t port = response->getVariable(0)->getValueAsUInt();
      uint32_t status = response->getVariable(1)->getValueAsUInt();
      if (port != 0 && IsReportedStatus(status))
      {
         BYTE mac[MAC_ADDR_MAX_LENGTH];
         size_t length = addressVar.getRawValue(mac, MAC_ADDR_MAX_LENGTH);
         fdb->add(NewEntry(port, MacAddress(mac, length), 1, static_cast<uint16_t>(status)));
      }
   }
   delete response;
   return SNMP_ERR_SUCCESS;
}
} // namespace

StructArray<BridgePort> *NetworkDeviceDriver::getBridgePorts(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto *ports = new StructArray<BridgePort>(0, 64);
   uint32_t rc = SnmpWalk(transport, OID_BASE_PORT_IF_INDEX, OidLength(OID_BASE_PORT_IF_INDEX),
                          [ports](SNMP_Variable *v) -> uint32_t
                          {
                             BridgePort port;
                             port.portNumber = (v->getName().length() >= 12) ? v->getName().getElement(11) : 0;
                             port.ifIndex = v->getValueAsUInt();
                             ports->add(port);
                             return SNMP_ERR_SUCCESS;
                          });
   if (rc == SNMP_ERR_SUCCESS)
      return ports;
   delete ports;
   return nullptr;
}

StructArray<ForwardingDatabaseEntry> *NetworkDeviceDriver::getForwardingDatabase(DeviceContext *context, NObject *node,
                                                                                 DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return nullptr;
   auto *fdb = new StructArray<ForwardingDatabaseEntry>(64, 64);

   uint32_t rc = SnmpWalk(
       transport, OID_Q_TP_FDB_PORT, OidLength(OID_Q_TP_FDB_PORT),
       [transport, fdb](SNMP_Variable *v) { return TakeQBridgeEntry(transport, *v, fdb); }, false, true);
   if (rc == SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(L"topology.fdb", 5, L"NetworkDeviceDriver::getForwardingDatabase(%ls [%u]): %d entries read from dot1qTpFdbTable",
                      node->getName(), node->getId(), fdb->size());
      int qBridgeEntries = fdb->size();
      rc = SnmpWalk(
          transport, OID_TP_FDB_ADDRESS, OidLength(OID_TP_FDB_ADDRESS),
          [transport, fdb](SNMP_Variable *v) { return TakeBridgeEntry(transport, *v, fdb); }, false, true);
      if (rc == SNMP_ERR_SUCCESS)
      {
         if (isFdbUsingIfIndex(node, driverData))
         {
            for (int i = 0; i < fdb->size(); i++)
               fdb->get(i)->ifIndex = fdb->get(i)->bridgePort;
         }
         ovlog_debug_tag(L"topology.fdb", 5, L"NetworkDeviceDriver::getForwardingDatabase(%ls [%u]): %d entries read from dot1dTpFdbTable",
                         node->getName(), node->getId(), fdb->size() - qBridgeEntries);
         return fdb;
      }
   }
   delete fdb;
   return nullptr;
}
