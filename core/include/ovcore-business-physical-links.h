// Physical links: cables between two ends, each an interface or a port on
// one face of a rack's patch panel. So far the links live in memory only:
// nothing stores or loads them.
//
// Thread-safety: any thread; one mutex guards the links.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <vector>

class NetObj;
class OVCPMessage;

// The links that touch the object (every link when it is null) and that
// show at least one end the user may read, optionally only those of one
// patch panel: from field 0x40000000 with a stride of 20, and their
// number in VID_PHYSICAL_LINK_COUNT. An end the user may not read is sent as
// zeros; a link that matched on its right end is sent right end first.
void FillPhysicalLinksMessage(const NetObj *object, uint32_t userId, uint32_t patchPanelId, OVCPMessage *msg);

// Creates (id 0) or replaces the link in the fields from 0x40000000:
// RCC_SUCCESS, RCC_ACCESS_DENIED (an end the user may not read) or
// RCC_INVALID_PHYSICAL_LINK_ID (an end already cabled, or both ends the
// same port).
uint32_t UpdatePhysicalLinkFromMessage(const OVCPMessage &msg, uint32_t userId);

// False when there is no such link or the user may not read one of its ends.
bool DeletePhysicalLink(uint32_t linkId, uint32_t userId);

// A cable from one of a node's interfaces to another node's interface, for
// the layer-2 map; interfaces by object ID.
struct L1_NEIGHBOR_INFO
{
   uint32_t ifLocal;
   uint32_t ifRemote;
   uint32_t objectId; // the remote node
   String routeInfo;
};

// The node's cables that join two interfaces directly; a route through
// patch panels is not followed yet, so such a cable gives no neighbour.
std::vector<L1_NEIGHBOR_INFO> GetL1Neighbors(uint32_t nodeId);

// Removes every physical link that ends at the object.
void DeleteObjectPhysicalLinks(uint32_t objectId);
