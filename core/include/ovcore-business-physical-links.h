// Physical links: cables between two ends, each an interface or a port on
// one face of a rack's patch panel. The links live in memory, indexed by
// identifier and by end, and are stored in `physical_links` by background
// writes that run one at a time, in order, on the "CLIENT" pool.
//
// An interface takes one cable, a patch panel port one per face. Clients
// need read access to an end to see it and modify access to both ends to
// cable, change or remove a link. Every change is announced once through
// the notifier the server installs.
//
// Thread-safety: any thread. One mutex guards both indexes, so a conflict
// check and the insert it allows are one step; no object is locked while
// it is held.
#pragma once

#include <ovstring.h>

#include <jansson.h>

#include <cstdint>
#include <vector>

class NetObj;
class OVCPMessage;

struct PhysicalLinkEnd
{
   uint32_t objectId = 0;
   uint32_t nodeId = 0; // the interface's node when the link was made; 0 otherwise
   uint32_t patchPanelId = 0;
   uint32_t portNumber = 0;
   bool front = true;
   bool rack = false; // the object was a rack when the link was made
};

class PhysicalLink
{
 public:
   uint32_t id = 0;
   String description;
   PhysicalLinkEnd left;
   PhysicalLinkEnd right;

   // {"id", "description" (null when empty), "leftObjectId",
   // "leftPatchPannelId", "leftPortNumber", "leftFront", and the right end
   // likewise}; the caller's.
   json_t *toJson() const;
};

// The links that touch the object (every link when it is null) and that
// show at least one end the user may read, optionally only those of one
// patch panel: from field 0x40000000 with a stride of 20, and their
// number in VID_PHYSICAL_LINK_COUNT. An end the user may not read is sent as
// zeros; a link that matched on its right end is sent right end first. For
// a rack listed without a patch panel the links of its nodes' interfaces
// count as its own.
void FillPhysicalLinksMessage(const NetObj *object, uint32_t userId, uint32_t patchPanelId, OVCPMessage *msg);

// Creates (id 0) or replaces the link in the fields from 0x40000000:
// RCC_SUCCESS, RCC_ACCESS_DENIED (an end of it or of the stored link the
// user may not modify) or RCC_INVALID_PHYSICAL_LINK_ID (an end already
// cabled, both ends the same socket, or an id that names no link).
uint32_t UpdatePhysicalLinkFromMessage(const OVCPMessage &msg, uint32_t userId);

// False when there is no such link or the user may not modify one of its
// existing ends.
bool DeletePhysicalLink(uint32_t linkId, uint32_t userId);

// Remove, without access checks, every link that ends at the object, or at
// the rack's patch panel.
void DeleteObjectPhysicalLinks(uint32_t objectId);
void DeletePatchPanelPhysicalLinks(uint32_t rackId, uint32_t patchPanelId);

// A copy of the link; false when there is none.
bool GetPhysicalLink(uint32_t linkId, PhysicalLink *link);

// A cable from one of a node's interfaces to another node's interface,
// directly or through patch panels, for the layer-2 map; interfaces by
// object ID.
struct L1_NEIGHBOR_INFO
{
   uint32_t ifLocal;
   uint32_t ifRemote;
   uint32_t objectId; // the remote node
   String routeInfo;  // "rack/panel/port -> ..." of the panels passed; empty for a direct cable
};

// The node's cables followed through patch panels to the interface at their
// far end; a path that ends at no interface, or comes back to one it has
// passed, gives no neighbour.
std::vector<L1_NEIGHBOR_INFO> GetL1Neighbors(uint32_t nodeId);

// Called once after each change of the links, on the changing thread; the
// server installs the announcement to its client sessions.
void SetPhysicalLinksChangeNotifier(void (*notifier)());
