// The handshake between an item's deletion and a collection in progress,
// and forced polls asked for by clients.
#include "ovcore-datacoll-item.h"

#include <ovlog.h>

// Lets deletion wait for a running collection: prepareForDeletion disables and marks the item and
// returns false while it is busy, and clearBusyFlag then completes the deletion. A forced poll is
// a flag and a session id kept under the same lock.
static constexpr const wchar_t *DEBUG_TAG_DC_CONFIG = L"dc.config";

bool DCObject::prepareForDeletion()
{
   ovlog_debug_tag(DEBUG_TAG_DC_CONFIG, 9, L"DCObject::prepareForDeletion for DCO %d", m_id);
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_status = ITEM_STATUS_DISABLED;
   m_scheduledForDeletion = true;
   noteLookupChange();
   bool canDelete = !m_busy;
   ovlog_debug_tag(DEBUG_TAG_DC_CONFIG, 9, L"DCObject::prepareForDeletion: completed for DCO %d, canDelete=%d", m_id, canDelete);
   return canDelete;
}

void DCObject::clearBusyFlag()
{
   m_mutex.lock();
   // Tested before m_busy is cleared, so a second call does not delete again.
   bool deleteNow = m_busy && m_scheduledForDeletion;
   m_busy = false;
   SharedString name = m_name;
   m_mutex.unlock();
   if (!deleteNow)
      return;
   ovlog_debug_tag(DEBUG_TAG_DC_CONFIG, 7, L"DCObject::clearBusyFlag: completing delayed destruction of DCO [%u] \"%ls\"", m_id,
                   name.cstr());
   deleteFromDatabase();
}

void DCObject::requestForcePoll(int sessionId)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_forcePollRequested = true;
   m_forcePollSessionId = sessionId;
}

int DCObject::processForcePoll()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   int sessionId = m_forcePollSessionId;
   // The request is taken once; a later call returns -1.
   m_forcePollSessionId = -1;
   m_forcePollRequested = false;
   return sessionId;
}
