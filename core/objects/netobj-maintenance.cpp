// Maintenance mode as every object shares it: a request to enter or leave
// passes down to the managed children, each of which does its own class's
// work (data collection targets record and announce it) and passes it on.
// The bookkeeping fields are set by those classes and by the scheduler.
#include "ovcore-objects-netobj.h"

#include <ovlog.h>

static const wchar_t MAINTENANCE_TAG[] = L"obj.maint";

// The children are called outside the child list's lock, on a copy: an
// override may post events and notify clients.
void NetObj::enterMaintenanceMode(uint32_t userId, const wchar_t *comments)
{
   ovlog_debug_tag(MAINTENANCE_TAG, 4, L"Entering maintenance mode for object %ls [%u] (%ls)", name, id, getObjectClassNameW());
   for (const std::shared_ptr<NObject> &element : childListSnapshot())
   {
      auto &child = static_cast<NetObj &>(*element);
      if (child.getStatusUnlocked() != STATUS_UNMANAGED)
         child.enterMaintenanceMode(userId, comments);
   }
}

void NetObj::leaveMaintenanceMode(uint32_t userId)
{
   ovlog_debug_tag(MAINTENANCE_TAG, 4, L"Leaving maintenance mode for object %ls [%u] (%ls)", name, id, getObjectClassNameW());
   for (const std::shared_ptr<NObject> &element : childListSnapshot())
   {
      auto &child = static_cast<NetObj &>(*element);
      if (child.getStatusUnlocked() != STATUS_UNMANAGED)
         child.leaveMaintenanceMode(userId);
   }
}

bool NetObj::isMaintenanceApplicable() const
{
   return false;
}

uint64_t NetObj::getMaintenanceEventId() const
{
   LockGuard guard(m_mutex);
   return m_maintenanceEventId;
}

time_t NetObj::getMaintenanceStartTime() const
{
   LockGuard guard(m_mutex);
   return m_maintenanceStartTime;
}

uint32_t NetObj::getMaintenanceInitiator() const
{
   LockGuard guard(m_mutex);
   return m_maintenanceInitiator;
}

bool NetObj::isMaintenanceScheduled() const
{
   LockGuard guard(m_mutex);
   return m_maintenanceScheduled;
}

void NetObj::setMaintenanceScheduled(bool scheduled)
{
   {
      LockGuard guard(m_mutex);
      if (m_maintenanceScheduled == scheduled)
         return;
      m_maintenanceScheduled = scheduled;
   }
   // Clients show the flag; nothing of it is saved.
   setModified(0);
}

void NetObj::updateMaintenanceEventId(uint64_t eventId)
{
   {
      LockGuard guard(m_mutex);
      m_maintenanceEventId = eventId;
      m_maintenanceStartTime = time(nullptr);
   }
   setModified(CHANGE_PROPERTIES);
}
