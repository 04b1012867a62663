// The rule of who may be offered stored credentials, and the discovery
// filter address list it reads.
#include "ovcore-topology-address-lists.h"
#include "ovcore-topology-discovery-credentials.h"

#include <memory>

static bool IsClaimedBySender(DiscoveredAddressSourceType source)
{
   return (source == DA_SRC_SNMP_TRAP) || (source == DA_SRC_SYSLOG) || (source == DA_SRC_AGENT_REGISTRATION);
}

bool MayOfferStoredCredentials(DiscoveredAddressSourceType source, const InetAddress &address, int32_t zoneUIN)
{
   return !IsClaimedBySender(source) || IsInDiscoveryFilterRange(address, zoneUIN);
}

bool MayOfferStoredCredentials(const DiscoveredAddress &record)
{
   return MayOfferStoredCredentials(record.sourceType, record.ipAddr, record.zoneUIN);
}

bool IsInDiscoveryFilterRange(const InetAddress &address, int32_t zoneUIN)
{
   std::unique_ptr<ObjectArray<InetAddressListElement>> list(LoadServerAddressList(ADDRESS_LIST_DISCOVERY_FILTER));
   return (list != nullptr) && AddressListHolds(*list, zoneUIN, address);
}

bool IsInDiscoveryFilterRange(const DiscoveredAddress &record)
{
   return IsInDiscoveryFilterRange(record.ipAddr, record.zoneUIN);
}
