// How far a node's agent has got in sending the values it collected while
// the server could not be reached, as each of its bulk batches reports.
#include "ovcore-nodes-node.h"

#include <ovtime.h>

// Shorter windows would make the rate jump with every batch.
#define RATE_WINDOW_MS 4999

void Node::updateDataReconciliationStatus(int64_t backlog, int64_t agentValue)
{
   int64_t now = GetCurrentTimeMs();
   bool changed;
   {
      LockGuard guard(m_mutex);
      if (m_reconciliation == nullptr)
      {
         m_reconciliation = std::make_unique<DataReconciliationStatus>();
         m_reconciliation->baselineBacklog = backlog;
         m_reconciliation->baselineTime = now;
      }
      DataReconciliationStatus &status = *m_reconciliation;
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
   return (m_reconciliation != nullptr) ? m_reconciliation->backlog : -1;
}
