// The records of a candidate address in the discovery pipeline and the
// texts of its source types.
#include "ovcore-topology-discovery-records.h"

const wchar_t *GetDiscoveredAddressSourceTypeAsText(DiscoveredAddressSourceType type)
{
   static const wchar_t *const texts[] = {L"ARP Cache", L"Routing Table", L"Agent Registration",
                                          L"SNMP Trap", L"Syslog",        L"Active Discovery"};
   return (type < sizeof(texts) / sizeof(texts[0])) ? texts[type] : L"Unknown";
}

DiscoveryFilterData::DiscoveryFilterData(const InetAddress &address, int32_t zone) : ipAddr(address), zoneUIN(zone) {}

DiscoveryFilterData::~DiscoveryFilterData() = default;

DiscoveredAddress::DiscoveredAddress(const InetAddress &address, int32_t zone, uint32_t sourceNode, DiscoveredAddressSourceType source)
    : ipAddr(address), zoneUIN(zone), sourceNodeId(sourceNode), sourceType(source)
{
}

DiscoveredAddress::~DiscoveredAddress() = default;
