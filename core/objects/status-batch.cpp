// Status recalculation batches: while one is open on a thread, the parents asked to recalculate
// are queued, each once, and recalculated when the outermost batch closes.
#include "ovcore-objects-status-batch.h"

#include "ovcore-objects-netobj.h"

// A plain pointer: a thread-local object with a destructor would be
// registered with the C library on every thread that opens a batch.
static thread_local StatusRecalculationBatch *s_openBatch = nullptr;

StatusRecalculationBatch::StatusRecalculationBatch() : m_outermost(s_openBatch == nullptr)
{
   if (m_outermost)
      s_openBatch = this;
}

// Still open while it drains, so that the parents of the parents join the
// queue behind them instead of being recalculated once for each.
StatusRecalculationBatch::~StatusRecalculationBatch()
{
   if (!m_outermost)
      return;
   while (!m_waiting.empty())
   {
      std::shared_ptr<NetObj> parent = std::move(m_waiting.front());
      m_waiting.pop_front();
      m_waitingObjects.erase(parent.get());
      if (!parent->isDeleted())
         parent->calculateCompoundStatus(false);
   }
   s_openBatch = nullptr;
}

void StatusRecalculationBatch::recalculateParent(NetObj &parent)
{
   StatusRecalculationBatch *batch = s_openBatch;
   if (batch == nullptr)
   {
      parent.calculateCompoundStatus(false);
      return;
   }
   if (batch->m_waitingObjects.insert(&parent).second)
      batch->m_waiting.push_back(std::static_pointer_cast<NetObj>(parent.shared_from_this()));
}
