// Paths between nodes as they were last recorded, until the topology polls
// trace routes themselves.
#include "ovcore-objects-netobj.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-paths.h"

#include <map>
#include <mutex>
#include <utility>

static std::mutex s_tracedPathsLock;
static std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<NetworkPath>> s_tracedPaths;

std::shared_ptr<NetworkPath> TraceRoute(const std::shared_ptr<Node> &fromNode, const std::shared_ptr<Node> &toNode)
{
   if ((fromNode == nullptr) || (toNode == nullptr))
      return nullptr;
   std::lock_guard<std::mutex> guard(s_tracedPathsLock);
   auto path = s_tracedPaths.find({fromNode->getId(), toNode->getId()});
   return (path != s_tracedPaths.end()) ? path->second : nullptr;
}

void RecordNetworkPath(uint32_t fromNodeId, uint32_t toNodeId, std::shared_ptr<NetworkPath> path)
{
   std::lock_guard<std::mutex> guard(s_tracedPathsLock);
   if (path == nullptr)
      s_tracedPaths.erase({fromNodeId, toNodeId});
   else
      s_tracedPaths[{fromNodeId, toNodeId}] = std::move(path);
}
