// The zones', interfaces', subnets', clusters' and access points' lookups by
// address, handed to the object model.
#include "address-lookups.h"

#include "ovcore-classes-address-lookups.h"
#include "ovcore-objects-address-lookups.h"

void InstallClassAddressLookups()
{
   SetClassAddressLookups({ClassLookups::FindZoneByUIN, ClassLookups::FindZoneByProxyId, ClassLookups::FindSubnetByIP,
                           ClassLookups::FindSubnetForNode, ClassLookups::FindInterfaceByMAC, ClassLookups::FindNodeByMAC,
                           ClassLookups::FindAccessPointByMAC, ClassLookups::IsClusterIP});
}
