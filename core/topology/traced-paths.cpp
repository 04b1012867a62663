// Paths between nodes as they were last recorded, at layer 3 and layer 2,
// until the topology polls trace routes and switch paths themselves; and
// the message form of a path.
#include "ovcore-objects-netobj.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-paths.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <map>
#include <mutex>
#include <tuple>

namespace
{
using PathKey = std::tuple<uint32_t, uint32_t, bool>; // from, to, layer 2

std::mutex s_tracedPathsLock;
std::map<PathKey, std::shared_ptr<NetworkPath>> s_tracedPaths;

std::shared_ptr<NetworkPath> RecordedPath(const std::shared_ptr<Node> &fromNode, const std::shared_ptr<Node> &toNode, bool layer2)
{
   if ((fromNode == nullptr) || (toNode == nullptr))
      return nullptr;
   std::lock_guard<std::mutex> guard(s_tracedPathsLock);
   auto path = s_tracedPaths.find({fromNode->getId(), toNode->getId(), layer2});
   return (path != s_tracedPaths.end()) ? path->second : nullptr;
}

void RecordPath(uint32_t fromNodeId, uint32_t toNodeId, bool layer2, std::shared_ptr<NetworkPath> path)
{
   std::lock_guard<std::mutex> guard(s_tracedPathsLock);
   if (path == nullptr)
      s_tracedPaths.erase({fromNodeId, toNodeId, layer2});
   else
      s_tracedPaths[{fromNodeId, toNodeId, layer2}] = std::move(path);
}
} // namespace

std::shared_ptr<NetworkPath> TraceRoute(const std::shared_ptr<Node> &fromNode, const std::shared_ptr<Node> &toNode)
{
   return RecordedPath(fromNode, toNode, false);
}

void RecordNetworkPath(uint32_t fromNodeId, uint32_t toNodeId, std::shared_ptr<NetworkPath> path)
{
   RecordPath(fromNodeId, toNodeId, false, std::move(path));
}

std::shared_ptr<NetworkPath> TraceL2Path(const std::shared_ptr<Node> &fromNode, const std::shared_ptr<Node> &toNode)
{
   return RecordedPath(fromNode, toNode, true);
}

void RecordL2NetworkPath(uint32_t fromNodeId, uint32_t toNodeId, std::shared_ptr<NetworkPath> path)
{
   RecordPath(fromNodeId, toNodeId, true, std::move(path));
}

void NetworkPath::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_HOP_COUNT, static_cast<int16_t>(hops.size()));
   msg->setField(VID_IS_COMPLETE, static_cast<int16_t>(complete ? 1 : 0));
   uint32_t fieldId = VID_LIST_BASE_4;
   for (const NetworkPathHop &hop : hops)
   {
      msg->setField(fieldId, (hop.node != nullptr) ? hop.node->getId() : 0);
      msg->setField(fieldId + 1, hop.nextHop);
      msg->setField(fieldId + 2, hop.ifIndexOrConnectorId);
      msg->setField(fieldId + 3, static_cast<int16_t>(hop.type));
      fieldId += 10;
   }
}
