// A wireless station as a client message carries it, field by field from a base id.
#include "ovsrv-wireless.h"

#include <ovcp.h>

void WirelessStationInfo::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, macAddr, sizeof(macAddr));
   msg->setField(baseId + 1, ipAddr);
   msg->setField(baseId + 2, ssid);
   msg->setField(baseId + 3, static_cast<int16_t>(vlan));
   msg->setField(baseId + 4, apObjectId);
   msg->setField(baseId + 5, rfIndex);
   msg->setField(baseId + 6, rfName);
   msg->setField(baseId + 7, nodeId);
   msg->setField(baseId + 8, rssi);
}
