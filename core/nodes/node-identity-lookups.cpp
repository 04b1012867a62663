// Finding nodes by their identities (host name, system name, LLDP, bridge, agent and hardware ID).
#include "ovcore-nodes-identity-lookups.h"
#include "ovcore-objects-indexes.h"

#include <ovsrvflags.h>

#include <algorithm>
#include <cwctype>
#include <string>

// The first node the predicate accepts, deleted or not.
template <typename Predicate> static std::shared_ptr<Node> FindNode(Predicate predicate)
{
   // Both casts rely on g_idxNodeById holding nothing but Node objects.
   return std::static_pointer_cast<Node>(g_idxNodeById.find([&predicate](NetObj *object) { return predicate(*static_cast<Node *>(object)); }));
}

// Host names are compared upper-cased and cut to 255 characters.
static std::wstring HostNameKey(const wchar_t *name)
{
   std::wstring key(name, std::min<size_t>(wcslen(name), 255));
   std::transform(key.begin(), key.end(), key.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
   return key;
}

// Matches any part of the primary host name, ignoring case: "web" finds both "WEB01" and
// "intraweb". An empty hostname matches every node that passes the other checks. The zone counts
// only while zoning is enabled; otherwise zoneUIN is ignored.
std::unique_ptr<SharedObjectArray<Node>> FindNodesByHostname(int32_t zoneUIN, const wchar_t *hostname)
{
   std::wstring key = HostNameKey(hostname);
   bool zoning = IsServerFlagSet(AF_ENABLE_ZONING);
   auto result = std::make_unique<SharedObjectArray<Node>>();
   std::unique_ptr<SharedObjectArray<NetObj>> nodes = g_idxNodeById.getObjects(
       [&](NetObj *object)
       {
          auto node = static_cast<Node *>(object);
          return !node->isDeleted() && (!zoning || node->getZoneUIN() == zoneUIN) &&
                 HostNameKey(node->getPrimaryHostName()).find(key) != std::wstring::npos;
       });
   for (int i = 0; i < nodes->size(); i++)
      result->add(std::static_pointer_cast<Node>(nodes->getShared(i)));
   return result;
}

// Gives a node only when the name is unique: if two nodes report "switch", the result is null
// rather than an arbitrary one of them.
std::shared_ptr<Node> FindNodeBySysName(const wchar_t *sysName)
{
   // An empty name would otherwise match a node whose own system name is empty.
   if (sysName == nullptr || *sysName == 0)
      return nullptr;
   std::unique_ptr<SharedObjectArray<NetObj>> nodes =
       g_idxNodeById.getObjects([sysName](NetObj *object) { return static_cast<Node *>(object)->getSysName().equals(sysName); });
   return (nodes->size() == 1) ? std::static_pointer_cast<Node>(nodes->getShared(0)) : nullptr;
}

std::shared_ptr<Node> FindNodeByLLDPId(const wchar_t *lldpId)
{
   if (lldpId == nullptr)
      return nullptr;
   return FindNode(
       [lldpId](const Node &node)
       {
          String nodeLldpId = node.getLLDPNodeId();
          // A node without an LLDP ID never matches, not even when the ID searched for is empty.
          return !nodeLldpId.isEmpty() && nodeLldpId.equals(lldpId);
       });
}

// The caller must pass at least 6 readable bytes; there is no null check.
std::shared_ptr<Node> FindNodeByBridgeId(const uint8_t *bridgeId)
{
   return FindNode(
       [bridgeId](const Node &node)
       {
          uint8_t nodeBridgeId[6];
          // The order of the tests matters: nodeBridgeId is uninitialised until getBridgeId
          // succeeds, so it is compared only after that.
          return (node.getCapabilities() & NC_IS_BRIDGE) && node.getBridgeId(nodeBridgeId) && memcmp(nodeBridgeId, bridgeId, 6) == 0;
       });
}

std::shared_ptr<Node> FindNodeByAgentId(const uuid &agentId)
{
   // A null ID identifies nothing and would match the first node whose own agent ID is null.
   if (agentId.isNull())
      return nullptr;
   return FindNode([&agentId](const Node &node) { return node.getAgentId().equals(agentId); });
}

std::shared_ptr<Node> FindNodeByHardwareId(const NodeHardwareId &hardwareId)
{
   // As with agent IDs, a null value must not match a node that has no hardware ID.
   if (hardwareId.isNull())
      return nullptr;
   return FindNode([&hardwareId](const Node &node) { return node.getHardwareId().equals(hardwareId); });
}
