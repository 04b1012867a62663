// The cluster's automatic-binding poll: filter 0 decides for every node
// whether it is a member, in the binding frame every owner's poll runs in.
#include "ovcore-classes-cluster.h"

#include "../datacoll/autobind-events.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"

#include <ovlog.h>
#include <ovsl-vm.h>

#include <memory>

static const wchar_t AUTOBIND_POLL_TAG[] = L"poll.autobind";

void Cluster::autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runAutoBindPoll(this, &autobindPollState(), poller, session, requestId, L"cluster", [this] { bindByFilter(); });
}

void Cluster::bindByFilter()
{
   if (!isAutoBindEnabled(0))
   {
      sendPollerMsg(L"Automatic object binding is disabled\r\n");
      return;
   }
   std::unique_ptr<SharedObjectArray<NetObj>> nodes = g_idxNodeById.getObjects([](NetObj *object) { return !object->isDeleted(); });
   OVSL_VM *vm = nullptr;
   for (const std::shared_ptr<NetObj> &object : *nodes)
   {
      auto node = std::static_pointer_cast<Node>(object);
      int decision = isApplicable(&vm, node, nullptr, 0, this);
      bool isMember = isDirectChild(node->getId());
      if ((decision == AUTOBIND_BIND) && !isMember)
      {
         sendPollerMsg(L"   Adding node %ls\r\n", node->getName());
         if (!addNode(node))
         {
            sendPollerMsg(L"   Node %ls not added - zone mismatch or node is being deleted\r\n", node->getName());
            ovlog_debug_tag(
                AUTOBIND_POLL_TAG, 4,
                L"Cluster::autobindPoll(): node \"%ls\" [%u] not added to cluster \"%ls\" [%u] (zone mismatch or node is being deleted)",
                node->getName(), node->getId(), name, id);
            continue;
         }
         ovlog_debug_tag(AUTOBIND_POLL_TAG, 4, L"Cluster::autobindPoll(): binding node \"%ls\" [%u] to cluster \"%ls\" [%u]",
                         node->getName(), node->getId(), name, id);
         PostAutoBindEvent(SYS_CLUSTER_AUTOADD, *node, L"cluster", *this);
         calculateCompoundStatus(false);
      }
      else if ((decision == AUTOBIND_UNBIND) && isMember && isAutoUnbindEnabled(0))
      {
         sendPollerMsg(L"   Removing node %ls\r\n", node->getName());
         ovlog_debug_tag(AUTOBIND_POLL_TAG, 4, L"Cluster::autobindPoll(): removing node \"%ls\" [%u] from cluster \"%ls\" [%u]",
                         node->getName(), node->getId(), name, id);
         removeNode(node);
         PostAutoBindEvent(SYS_CLUSTER_AUTOREMOVE, *node, L"cluster", *this);
         calculateCompoundStatus(false);
      }
   }
   delete vm;
}
