// How the scheduler hands an operator's standing checks to its pool. The
// checks are kept by value and never run yet, so none is ever due; the
// interrupts a check would queue are dropped for a disabled operator.
#include "ai-operator-instance.h"

void AIOperatorInstance::collectDueChecks(int64_t, std::vector<std::shared_ptr<AIOperatorCheck>> *) {}

void AIOperatorInstance::runCheck(const std::shared_ptr<AIOperatorCheck> &) {}

void AIOperatorInstance::dropPendingInterrupts()
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   m_pendingInterrupts.clear();
   m_interruptPending = false;
}
