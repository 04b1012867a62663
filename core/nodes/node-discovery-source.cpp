// The discovery source a node keeps, and the stored credentials its
// configuration polls may offer because of it.
#include "ovcore-nodes-node.h"
#include "ovcore-topology-discovery-credentials.h"

#include <cwchar>
#include <string>

static const wchar_t DISCOVERY_SOURCE_ATTRIBUTE[] = L"$$discoverySource";

// Where discovery found the node's address, kept with the node (in the
// system's own custom attribute "$$discoverySource") so that its
// configuration polls offer the zone's stored credentials only as the
// discovery probe would: MayOfferStoredCredentials of that source, the
// node's address and zone. A node discovery did not make may be offered
// them.
void Node::setDiscoverySource(DiscoveredAddressSourceType source)
{
   setCustomAttribute(DISCOVERY_SOURCE_ATTRIBUTE, SharedString(std::to_wstring(static_cast<uint32_t>(source)).c_str()), 0,
                      StateChange::CLEAR);
}

bool Node::mayOfferStoredCredentials() const
{
   uint32_t source = getCustomAttributeAsUInt32(DISCOVERY_SOURCE_ATTRIBUTE, UINT32_MAX);
   if (source == UINT32_MAX)
      return true;
   return MayOfferStoredCredentials(static_cast<DiscoveredAddressSourceType>(source), getPrimaryIpAddress(), getZoneUIN());
}
