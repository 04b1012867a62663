// Decommissioning: a node taken out of service stays in the database,
// unmanaged, until it is recommissioned or its expiration time passes and
// the housekeeper deletes it.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-housekeeping.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"

#include <ovlog.h>
#include <ovsrvflags.h>

#define DEBUG_TAG_LIFECYCLE L"obj.lifecycle"

// With zoning the node's zone holds the index; a node whose zone is gone is
// in no index.
static void RemoveFromNodeAddressIndex(const Node &node)
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      g_idxNodeByAddr.remove(node.getPrimaryIpAddress(), node.getId());
      return;
   }
   std::shared_ptr<Zone> zone = FindZoneByUIN(node.getZoneUIN());
   if (zone != nullptr)
      zone->removeFromIndex(node);
}

// Unmanaged until recommissioned or, once the expiration time has
// passed, deleted by the housekeeper; clearIpAddresses also takes the
// node's and its interfaces' addresses away.
void Node::decommission(time_t expirationTime, bool clearIpAddresses)
{
   {
      LockGuard guard(m_mutex);
      m_decommissionTime = expirationTime;
   }
   setModified(CHANGE_NODE_PROPERTIES);
   if (clearIpAddresses)
   {
      RemoveFromNodeAddressIndex(*this);
      LockGuard guard(m_mutex);
      m_primaryIpAddress = InetAddress();
   }
   setMgmtStatus(false);
   if (clearIpAddresses)
   {
      for (const std::shared_ptr<NObject> &child : childListSnapshot())
      {
         auto object = std::static_pointer_cast<NetObj>(child);
         if (object->getObjectClass() == OBJECT_INTERFACE)
            static_cast<Interface &>(*object).clearIpAddresses();
      }
   }
   ovlog_debug_tag(DEBUG_TAG_LIFECYCLE, 4, L"Node %ls [%u] decommissioned, expiration time %u", getName(), id,
                   static_cast<uint32_t>(expirationTime));
}

void Node::recommission()
{
   {
      LockGuard guard(m_mutex);
      m_decommissionTime = 0;
   }
   setModified(CHANGE_NODE_PROPERTIES);
   ovlog_debug_tag(DEBUG_TAG_LIFECYCLE, 4, L"Node %ls [%u] recommissioned", getName(), id);
}

void DeleteExpiredDecommissionedNodes(time_t now)
{
   std::unique_ptr<SharedObjectArray<NetObj>> expired = g_idxNodeById.getObjects(
       [now](NetObj *object)
       {
          time_t expiration = static_cast<Node *>(object)->getDecommissionTime();
          return (expiration != 0) && (expiration <= now) && !object->isDeleted();
       });
   for (int i = 0; i < expired->size(); i++)
   {
      std::shared_ptr<NetObj> node = expired->getShared(i);
      ovlog_debug_tag(L"housekeeper", 4, L"Deleting decommissioned node %ls [%u]", node->getName(), node->getId());
      node->deleteObject();
   }
}
