// An external gateway's primary address belongs to the network behind it,
// so the node address index leaves it out while the flag is set.
#include "ovcore-classes-zone.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-usable-address.h"
#include "node-change-internal.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#define GATEWAY_FLAG_DEBUG_TAG L"obj.relations"

// A change of the external-gateway flag moves the primary address into
// or out of the node address index (later, on the main pool). Called
// with m_mutex held.
// The index moves on the main pool: its lock may be held by a scan that
// reads nodes, so it is never taken under m_mutex.
uint32_t Node::updateFlags(uint32_t flags, uint32_t mask)
{
   uint32_t oldFlags = DataCollectionTarget::updateFlags(flags, mask);
   if (((oldFlags ^ m_flags) & NF_EXTERNAL_GATEWAY) != 0)
   {
      auto node = std::static_pointer_cast<Node>(self());
      ThreadPoolExecute(g_mainThreadPool, [node] { NodeChangeSteps::syncAddressIndexWithGatewayFlag(*node); });
   }
   return oldFlags;
}

void NodeChangeSteps::syncAddressIndexWithGatewayFlag(Node &node)
{
   InetAddress address;
   bool indexed;
   int32_t zoneUIN;
   {
      LockGuard guard(node.m_mutex);
      address = node.m_primaryIpAddress;
      indexed = (node.m_flags & NF_EXTERNAL_GATEWAY) == 0;
      zoneUIN = node.m_zoneUIN;
   }
   if (!IsUsableUnicastAddress(address))
      return;
   auto self = std::static_pointer_cast<Node>(node.self());
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      if (indexed)
         g_idxNodeByAddr.put(address, self);
      else
         g_idxNodeByAddr.remove(address, node.id);
      return;
   }
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   if (zone == nullptr)
      ovlog_write_tag(OVLOG_WARNING, GATEWAY_FLAG_DEBUG_TAG, L"Cannot find zone object with UIN %u for node object %ls [%u]",
                      static_cast<uint32_t>(zoneUIN), node.name, node.id);
   else if (indexed)
      zone->addToIndex(self);
   else
      zone->removeFromIndex(*self);
}
