// The duplicate check both acceptance stages make: an address that a known
// node holds, or that is a known subnet's network or broadcast address,
// does not become a new node.
#include "ovcore-classes-subnet.h"
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-topology.h"

#include <ovlog.h>

#define DEBUG_TAG L"poll.discovery"

bool DuplicatesCheck(DiscoveredAddress *record)
{
   String text = record->ipAddr.toString();
   if (record->macAddr.isBroadcast())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"DuplicatesCheck(%ls): broadcast MAC address", text.cstr());
      return false;
   }
   if (IsAddressInTopologyExcludedSubnet(record->zoneUIN, record->ipAddr))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"DuplicatesCheck(%ls): IP address is in topology excluded subnet, skipping duplicate checks",
                      text.cstr());
      return true;
   }
   if (FindNodeByIP(record->zoneUIN, record->ipAddr) != nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"DuplicatesCheck(%ls): node already exist in database", text.cstr());
      return false;
   }
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(record->zoneUIN, record->ipAddr);
   if (subnet == nullptr)
      return true;
   InetAddress network = subnet->getIpAddress();
   if (record->ipAddr.equals(network))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"DuplicatesCheck(%ls): IP address already known as subnet address", text.cstr());
      return false;
   }
   if (record->ipAddr.isSubnetBroadcast(network.getMaskBits()))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"DuplicatesCheck(%ls): IP address already known as subnet %ls broadcast address", text.cstr(),
                      subnet->getName());
      return false;
   }
   return true;
}
