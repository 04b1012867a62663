// The node's own part in its deletion: no poll may still run on it, and
// what refers to it outside the object tree lets go.
#include "ovcore-business-observation-hosts.h"
#include "ovcore-classes-interface.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-tunnel-binding.h"
#include "ovcore-objects-classes.h"

#include <ovlog.h>
#include <ovthread.h>

#define DELETION_DEBUG_TAG L"obj.lifecycle"

// A circuit holding one of the node's interfaces would keep a link to a
// deleted object.
static void RemoveInterfacesFromCircuits(const Node &node)
{
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces(node.getChildren(OBJECT_INTERFACE));
   for (const std::shared_ptr<NetObj> &iface : *interfaces)
   {
      if (iface->getParentsCount(-1) < 2)
         continue;
      std::unique_ptr<SharedObjectArray<NetObj>> circuits(iface->getParents(OBJECT_CIRCUIT));
      for (const std::shared_ptr<NetObj> &circuit : *circuits)
      {
         NetObj::unlinkObjects(circuit, iface);
         circuit->calculateCompoundStatus(false);
         ovlog_debug_tag(DELETION_DEBUG_TAG, 4, L"Node::prepareForDeletion(%ls [%u]): interface \"%ls\" removed from circuit \"%ls\" [%u]",
                         node.getName(), node.getId(), iface->getName(), circuit->getName(), circuit->getId());
      }
   }
}

void Node::prepareForDeletion()
{
   ovlog_debug_tag(DELETION_DEBUG_TAG, 4, L"Node::prepareForDeletion(%ls [%u]): waiting for outstanding polls to finish", name, id);
   // Each running poll ends at its next step once it sees the deletion
   // mark, so the wait is short; autobind and map polls touch nothing of
   // the node's own and are not waited for.
   PollState *waited[] = {&statusPollState(),   &configurationPollState(),     &discoveryPollState(), &routingTablePollState(),
                          &topologyPollState(), &instanceDiscoveryPollState(), &icmpPollState()};
   auto outstanding = [&waited]
   {
      for (const PollState *state : waited)
      {
         if (state->isPendingElsewhere())
            return true;
      }
      return false;
   };
   while (outstanding())
      ThreadSleepMs(100);
   ovlog_debug_tag(DELETION_DEBUG_TAG, 4, L"Node::prepareForDeletion(%ls [%u]): no outstanding polls left", name, id);

   UnbindAgentTunnel(id, 0);
   DropNodeObservationRecords(id);
   {
      LockGuard guard(m_mutex);
      m_pollState.lastKnownNetworkPath.reset();
   }
   RemoveInterfacesFromCircuits(*this);
   DataCollectionTarget::prepareForDeletion();
}

void Node::cleanup()
{
   {
      LockGuard guard(m_mutex);
      m_pollState.lastKnownNetworkPath.reset();
   }
   DataCollectionTarget::cleanup();
}
