// A wireless controller node's access points and their state, read through its driver, and the
// wireless stations it last reported.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-nodes-node.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsnmp-transport.h>

// A wireless controller's access points from its driver over a transport
// of its own, each naming the node as its controller; null without a
// driver or transport, or when the driver reports none. New for the caller.
ObjectArray<AccessPointInfo> *Node::getAccessPoints()
{
   NetworkDeviceDriver *driver = getDriver();
   if (driver == nullptr)
      return nullptr;
   std::unique_ptr<SNMP_Transport> transport = createSnmpTransport();
   if (transport == nullptr)
      return nullptr;
   NodeDeviceContext context(std::static_pointer_cast<Node>(self()), transport.get());
   ObjectArray<AccessPointInfo> *accessPoints = driver->getAccessPoints(&context, this, nullptr);
   if (accessPoints != nullptr)
   {
      for (AccessPointInfo *accessPoint : *accessPoints)
         accessPoint->controllerId = id;
   }
   return accessPoints;
}

AccessPointState Node::getAccessPointState(AccessPoint *accessPoint, SNMP_Transport *transport, const StructArray<RadioInterfaceInfo> &radios)
{
   NetworkDeviceDriver *driver = getDriver();
   if (driver == nullptr)
      return AP_UNKNOWN;
   NodeDeviceContext context(std::static_pointer_cast<Node>(self()), transport);
   return driver->getAccessPointState(&context, this, nullptr, accessPoint->getIndex(), accessPoint->getMacAddress(),
                                      accessPoint->getPrimaryIpAddress(), radios);
}

// Copies of the stations of one access point (0: all) that the topology
// poll last found: null when the node has none at all, an empty list
// when none is the access point's. The message gets each and the count.
// A station list without any station counts as none.
ObjectArray<WirelessStationInfo> *Node::getWirelessStations(uint32_t accessPointId) const
{
   LockGuard guard(m_mutex);
   if ((m_inventory.wirelessStations == nullptr) || m_inventory.wirelessStations->isEmpty())
      return nullptr;
   auto stations = new ObjectArray<WirelessStationInfo>(m_inventory.wirelessStations->size(), 16, Ownership::True);
   for (const WirelessStationInfo *station : *m_inventory.wirelessStations)
   {
      if ((accessPointId == 0) || (station->apObjectId == accessPointId))
         stations->add(new WirelessStationInfo(*station));
   }
   return stations;
}

void Node::writeWsListToMessage(OVCPMessage *msg, uint32_t accessPointId) const
{
   LockGuard guard(m_mutex);
   uint32_t count = 0;
   for (int i = 0; (m_inventory.wirelessStations != nullptr) && (i < m_inventory.wirelessStations->size()); i++)
   {
      const WirelessStationInfo *station = m_inventory.wirelessStations->get(i);
      if ((accessPointId == 0) || (station->apObjectId == accessPointId))
         station->fillMessage(msg, VID_LIST_BASE + 10 * count++);
   }
   msg->setField(VID_NUM_ELEMENTS, count);
}

void Node::setWirelessStations(ObjectArray<WirelessStationInfo> *stations)
{
   LockGuard guard(m_mutex);
   m_inventory.wirelessStations.reset(stations);
}
