// The cluster lease manager until the lease thread exists: it never fences, and hands out the
// status of the last lease read together with its state.
#include "ha-lease.h"

HALeaseManager::HALeaseManager() : m_status{}
{
}

bool HALeaseManager::checkFence()
{
   return m_state == HALeaseState::FENCED;
}

void HALeaseManager::getStatus(HALeaseStatus *status) const
{
   FastLockGuard guard(m_statusLock);
   *status = m_status;
   status->state = m_state;
}
