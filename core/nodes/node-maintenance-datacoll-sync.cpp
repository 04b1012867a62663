// When a node's agent gets its data collection configuration again: one
// deferred upload per node at a time, held back while the agent was found
// unreachable less than half a minute ago.
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-clock.h"
#include "ovcore-nodes-housekeeping.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"

#include <ovlog.h>
#include <ovthreadpool.h>

#define DEBUG_TAG L"dc.agent.cache"

static constexpr uint32_t SYNC_DELAY_MS = 2000;
static constexpr time_t SYNC_RETRY_INTERVAL = 30;

uint32_t Node::dataCollectionSyncDelay() const
{
   time_t elapsed = NodesNow() - m_agentState.lastSyncFailure.load();
   if ((elapsed >= 0) && (elapsed < SYNC_RETRY_INTERVAL))
      return static_cast<uint32_t>(SYNC_RETRY_INTERVAL - elapsed) * 1000;
   return SYNC_DELAY_MS;
}

// Maintenance operations, for clients and for changes around the node.
//
// One upload of the configuration to a native agent, on the "POLLERS"
// pool 2 s from now, or 30 s after the last failed attempt when that is
// later; a request while one is pending is dropped. Any thread.
void Node::scheduleDataCollectionSyncWithAgent()
{
   if ((getCapabilities() & NC_IS_NATIVE_AGENT) == 0)
      return;
   if (m_agentState.syncRequests.fetch_add(1) != 0)
   {
      m_agentState.syncRequests.fetch_sub(1);
      ovlog_debug_tag(DEBUG_TAG, 7, L"Node::scheduleDataCollectionSyncWithAgent(%ls [%u]): configuration upload already scheduled",
                      getName(), id);
      return;
   }
   // Before start-up and after shutdown there is no pool to run it on; a
   // pending mark left behind would block every later upload.
   ThreadPool *pool = g_pollerThreadPool;
   if (pool == nullptr)
   {
      m_agentState.syncRequests.fetch_sub(1);
      return;
   }
   uint32_t delay = dataCollectionSyncDelay();
   ovlog_debug_tag(DEBUG_TAG, 5, L"Node::scheduleDataCollectionSyncWithAgent(%ls [%u]): data collection sync scheduled in %u milliseconds",
                   getName(), id, delay);
   std::shared_ptr<Node> node = std::static_pointer_cast<Node>(self());
   ThreadPoolScheduleRelative(pool, delay, [node]() { node->dataCollectionSyncCallback(); });
}

void Node::dataCollectionSyncCallback()
{
   // Run by hand without a pending request, it must not leave the counter
   // wrapped, which would refuse every later request.
   uint32_t pending = m_agentState.syncRequests.load();
   while ((pending > 0) && !m_agentState.syncRequests.compare_exchange_weak(pending, pending - 1))
      ;
   m_agentLink.lock.lock();
   bool newConnection = false;
   if (!connectToAgent(nullptr, nullptr, &newConnection, false, nullptr))
      m_agentState.lastSyncFailure.store(NodesNow());
   else if (!newConnection)
      syncDataCollectionWithAgent(m_agentLink.connection.get());
   m_agentLink.lock.unlock();
}

void QueueDataCollectionSyncWithAgents()
{
   std::unique_ptr<SharedObjectArray<NetObj>> nodes =
       g_idxNodeById.getObjects([](NetObj *object) { return static_cast<Node *>(object)->hasItemsCachedOnAgent(); });
   for (const std::shared_ptr<NetObj> &node : *nodes)
      static_cast<Node &>(*node).scheduleDataCollectionSyncWithAgent();
}
