// The lookups by address that reach nodes, and the address index moves,
// handed to the object model.
#include "address-lookups.h"

#include "ovcore-nodes-address-lookups.h"
#include "ovcore-objects-address-lookups.h"

void InstallNodeAddressLookups()
{
   SetNodeAddressLookups({NodeLookups::FindNodeByIP, NodeLookups::FindNodeIdByIP, NodeLookups::FindInterfaceByIP,
                          NodeLookups::UpdateInterfaceIndex, NodeLookups::UpdateNodeIndex});
}
