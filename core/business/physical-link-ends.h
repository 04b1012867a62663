// The ends of physical links as the link index keys them, shared by the
// index and the walk through patch panels.
//
// Thread-safety: the snapshots are copies taken under the index's mutex.
#pragma once

#include "ovcore-business-physical-links.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

// What one cable takes: an object other than a rack as a whole, a rack one
// face of one patch panel port.
struct PhysicalLinkSocket
{
   uint32_t objectId;
   uint32_t patchPanelId;
   uint32_t portNumber;
   bool front;

   bool operator<(const PhysicalLinkSocket &other) const
   {
      return std::tie(objectId, patchPanelId, portNumber, front) <
             std::tie(other.objectId, other.patchPanelId, other.portNumber, other.front);
   }
   bool operator==(const PhysicalLinkSocket &other) const
   {
      return std::tie(objectId, patchPanelId, portNumber, front) ==
             std::tie(other.objectId, other.patchPanelId, other.portNumber, other.front);
   }
};

inline PhysicalLinkSocket SocketOf(const PhysicalLinkEnd &end)
{
   return end.rack ? PhysicalLinkSocket{end.objectId, end.patchPanelId, end.portNumber, end.front}
                   : PhysicalLinkSocket{end.objectId, 0, 0, true};
}

// An end as a message or a row gives it, with its node and whether its
// object is a rack looked up now.
PhysicalLinkEnd MakeLinkEnd(uint32_t objectId, uint32_t patchPanelId, uint32_t portNumber, bool front);

// The links in identifier order, and the link holding each socket.
std::vector<std::shared_ptr<const PhysicalLink>> SnapshotPhysicalLinks();
std::map<PhysicalLinkSocket, uint32_t> SnapshotPhysicalLinkEnds();
