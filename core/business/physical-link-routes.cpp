// A node's layer-1 neighbours: each of its cables followed from the far
// end through the patch panels it passes, front to rear, to the interface
// where the path ends, with the ports passed as the route.
#include "physical-link-ends.h"

#include "ovcore-business-rack.h"
#include "ovcore-classes-interface.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"

#include <map>
#include <optional>
#include <set>

PhysicalLinkEnd MakeLinkEnd(uint32_t objectId, uint32_t patchPanelId, uint32_t portNumber, bool front)
{
   PhysicalLinkEnd end;
   end.objectId = objectId;
   end.patchPanelId = patchPanelId;
   end.portNumber = portNumber;
   end.front = front;
   auto iface = std::static_pointer_cast<Interface>(FindObjectById(objectId, OBJECT_INTERFACE));
   end.nodeId = (iface != nullptr) ? iface->getParentNodeId() : 0;
   end.rack = (iface == nullptr) && (FindObjectById(objectId, OBJECT_RACK) != nullptr);
   return end;
}

namespace
{
struct LinkSnapshot
{
   std::map<uint32_t, std::shared_ptr<const PhysicalLink>> byId;
   std::map<PhysicalLinkSocket, uint32_t> byEnd;
};

// "rack/panel description/port" for a rack's end, "[id]" for another.
String EndName(const PhysicalLinkEnd &end)
{
   auto rack = std::static_pointer_cast<Rack>(FindObjectById(end.objectId, OBJECT_RACK));
   if (rack == nullptr)
      return String::format(L"[%u]", end.objectId);
   return String::format(L"%ls/%ls/%u", rack->getName(), rack->getRackPasiveElementDescription(end.patchPanelId).cstr(), end.portNumber);
}

// The end where the path from start stops at a node's interface; none when
// it ends at a port with nothing on its other face or comes back to an end
// it has passed.
std::optional<PhysicalLinkEnd> WalkCablePath(const LinkSnapshot &links, const PhysicalLinkEnd &nearEnd, PhysicalLinkEnd end,
                                             StringBuffer *route)
{
   std::set<PhysicalLinkSocket> passed = {SocketOf(nearEnd)};
   while (true)
   {
      if (!end.rack || !passed.insert(SocketOf(end)).second)
         return std::nullopt;
      if (!route->isEmpty())
         route->append(L" -> ");
      route->append(EndName(end));
      PhysicalLinkSocket otherFace{end.objectId, end.patchPanelId, end.portNumber, !end.front};
      auto holder = links.byEnd.find(otherFace);
      if (holder == links.byEnd.end())
         return std::nullopt;
      const PhysicalLink &next = *links.byId.at(holder->second);
      end = (SocketOf(next.left) == otherFace) ? next.right : next.left;
      if (end.nodeId != 0)
      {
         if (passed.count(SocketOf(end)) > 0)
            return std::nullopt;
         return end;
      }
   }
}
} // namespace

std::vector<L1_NEIGHBOR_INFO> GetL1Neighbors(uint32_t nodeId)
{
   LinkSnapshot links;
   for (const auto &link : SnapshotPhysicalLinks())
      links.byId[link->id] = link;
   links.byEnd = SnapshotPhysicalLinkEnds();

   std::vector<L1_NEIGHBOR_INFO> neighbors;
   for (const auto &entry : links.byId)
   {
      const PhysicalLink &link = *entry.second;
      if ((link.left.nodeId != nodeId) && (link.right.nodeId != nodeId))
         continue;
      const PhysicalLinkEnd &nearEnd = (link.right.nodeId == nodeId) ? link.right : link.left;
      const PhysicalLinkEnd &farEnd = (link.right.nodeId == nodeId) ? link.left : link.right;
      if (farEnd.nodeId != 0)
      {
         neighbors.push_back({nearEnd.objectId, farEnd.objectId, farEnd.nodeId, String()});
         continue;
      }
      StringBuffer route;
      std::optional<PhysicalLinkEnd> remote = WalkCablePath(links, nearEnd, farEnd, &route);
      if (remote)
         neighbors.push_back({nearEnd.objectId, remote->objectId, remote->nodeId, String(route)});
   }
   return neighbors;
}
