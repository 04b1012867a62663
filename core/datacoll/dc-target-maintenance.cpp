// Maintenance of a data collection target. The event that opens the period
// is posted before anything is recorded and the target is marked as in
// maintenance last, so that a target is never in maintenance without its
// event. Items, interfaces and network services will save their states on
// entry and compare them on exit here once they exist.
#include "ovcore-events-builder.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-security-users.h"

#include <ovlog.h>

static const wchar_t DEBUG_TAG[] = L"obj.maint";

// The user's login name, or "{id}" for an unknown user.
static String UserName(uint32_t userId)
{
   wchar_t buffer[64];
   return String(ResolveUserId(userId, buffer, true));
}

void DataCollectionTarget::enterMaintenanceMode(uint32_t userId, const wchar_t *comments)
{
   if (isInMaintenanceMode())
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls [%u] is already in maintenance mode", name, id);
      return;
   }
   String userName = UserName(userId);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Entering maintenance mode for %ls [%u] (initiated by %ls)", name, id, userName.cstr());

   uint64_t eventId = 0;
   EventBuilder(SYS_MAINTENANCE_MODE_ENTERED, id)
       .param(L"comments", comments)
       .param(L"userId", userId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"userName", userName.cstr())
       .eventIdOutput(&eventId)
       .post();

   {
      LockGuard guard(m_mutex);
      m_maintenanceEventId = eventId;
      m_maintenanceStartTime = time(nullptr);
      m_maintenanceInitiator = userId;
      m_stateBeforeMaintenance = m_state;
   }
   setModified(CHANGE_PROPERTIES | CHANGE_DATA_COLLECTION);

   NetObj::enterMaintenanceMode(userId, comments);
}

void DataCollectionTarget::leaveMaintenanceMode(uint32_t userId)
{
   if (!isInMaintenanceMode())
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls [%u] is not in maintenance mode", name, id);
      return;
   }
   String userName = UserName(userId);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Leaving maintenance mode for %ls [%u] (initiated by %ls)", name, id, userName.cstr());

   EventBuilder(SYS_MAINTENANCE_MODE_LEFT, id)
       .param(L"userId", userId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"userName", userName.cstr())
       .post();

   {
      LockGuard guard(m_mutex);
      m_maintenanceEventId = 0;
      m_maintenanceStartTime = 0;
      m_maintenanceInitiator = 0;
      m_state = m_stateBeforeMaintenance;
   }
   setModified(CHANGE_PROPERTIES);

   NetObj::leaveMaintenanceMode(userId);
}
