// How far a node's agent has got in sending the values it collected while
// the server could not be reached, as each of its bulk batches reports.
#include "ovcore-nodes-node.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovtime.h>

#include <atomic>

// Shorter windows would make the rate jump with every batch.
#define RATE_WINDOW_MS 4999

static std::atomic<int64_t (*)()> s_clockMs{nullptr};

int64_t NodesNowMs()
{
   int64_t (*clock)() = s_clockMs.load();
   return (clock != nullptr) ? clock() : GetCurrentTimeMs();
}

void SetNodesClockMs(int64_t (*clock)())
{
   s_clockMs.store(clock);
}

// How far the agent has got in sending what it collected offline: the
// values still to come and the agent's own time, with a smoothed rate
// of values per second. Kept in memory only; the node is marked
// modified when reconciliation starts or ends.
void Node::updateDataReconciliationStatus(int64_t backlog, int64_t agentValue)
{
   int64_t now = NodesNowMs();
   bool changed;
   {
      LockGuard guard(m_mutex);
      if (m_agentState.reconciliation == nullptr)
      {
         m_agentState.reconciliation = std::make_unique<NodeDataReconciliation>();
         m_agentState.reconciliation->baselineBacklog = backlog;
         m_agentState.reconciliation->baselineTime = now;
      }
      NodeDataReconciliation &status = *m_agentState.reconciliation;
      if (now - status.baselineTime > RATE_WINDOW_MS)
      {
         if (backlog < status.baselineBacklog)
         {
            double windowRate = static_cast<double>(status.baselineBacklog - backlog) * 1000.0 / static_cast<double>(now - status.baselineTime);
            status.rate = (status.rate > 0) ? 0.6 * status.rate + 0.4 * windowRate : windowRate;
         }
         status.baselineBacklog = backlog;
         status.baselineTime = now;
      }
      status.backlog = backlog;
      status.agentValue = agentValue;
      status.lastUpdate = now;
      changed = status.inProgress != (backlog > 0);
      status.inProgress = backlog > 0;
   }
   if (changed)
      setModified(0);
}

int64_t Node::getDataReconciliationBacklog() const
{
   LockGuard guard(m_mutex);
   return (m_agentState.reconciliation != nullptr) ? m_agentState.reconciliation->backlog : -1;
}

bool Node::fillReconciliationStatusMessage(OVCPMessage *msg) const
{
   LockGuard guard(m_mutex);
   if (m_agentState.reconciliation == nullptr)
      return false;
   msg->setField(VID_RECONCILIATION_STATE, static_cast<uint16_t>(m_agentState.reconciliation->inProgress ? 1 : 0));
   msg->setField(VID_RECONCILIATION_COUNT, static_cast<uint32_t>(m_agentState.reconciliation->backlog));
   msg->setField(VID_RECONCILIATION_TIME, m_agentState.reconciliation->agentValue);
   msg->setField(VID_RECONCILIATION_RATE, m_agentState.reconciliation->rate);
   msg->setField(VID_RECONCILIATION_LAST_UPDATE, m_agentState.reconciliation->lastUpdate);
   return true;
}
