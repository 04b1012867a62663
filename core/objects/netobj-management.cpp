// Management status and visibility to clients. An unmanaged object keeps
// STATUS_UNMANAGED through every recalculation; managing it again starts it
// from STATUS_UNKNOWN until the next status poll or recalculation.
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>

#include <atomic>

bool NetObj::setMgmtStatus(bool managed)
{
   int oldStatus;
   {
      LockGuard guard(m_mutex);
      oldStatus = m_status;
      if (!isManagementStatusChangeAllowed(managed))
      {
         ovlog_debug_tag(L"obj.lifecycle", 5, L"Management status change to %ls refused for object %ls [%u]",
                         managed ? L"managed" : L"unmanaged", name, id);
         return false;
      }
      if (managed == (m_status != STATUS_UNMANAGED))
         return false;
      // Parents read the status without this mutex.
      std::atomic_ref<int32_t>(m_status).store(managed ? STATUS_UNKNOWN : STATUS_UNMANAGED, std::memory_order_relaxed);
   }
   // Announced outside the mutex: the sessions' read checks may climb the
   // parent lists.
   setModified(CHANGE_PROPERTIES);
   onMgmtStatusChange(managed, oldStatus);

   for (const std::shared_ptr<NObject> &child : childListSnapshot())
      static_cast<NetObj &>(*child).setMgmtStatus(managed);
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
      static_cast<NetObj &>(*parent).calculateCompoundStatus(false);
   return true;
}

void NetObj::onMgmtStatusChange(bool, int) {}

bool NetObj::isManagementStatusChangeAllowed(bool)
{
   return true;
}

void NetObj::publish()
{
   {
      LockGuard guard(m_mutex);
      m_isUnpublished = false;
   }
   std::shared_ptr<NetObj> object = self();
   NotifyClientsOnObjectChange([&object] { return object; });
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
      static_cast<NetObj &>(*child).publish();
   // The parents' new child list reaches the clients with them.
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
      static_cast<NetObj &>(*parent).setModified(0, true);
}

void NetObj::unpublish()
{
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
      static_cast<NetObj &>(*child).unpublish();
   LockGuard guard(m_mutex);
   m_isUnpublished = true;
}

void NetObj::setHidden(bool hidden)
{
   {
      LockGuard guard(m_mutex);
      m_isHidden = hidden;
   }
   setModified(CHANGE_PROPERTIES);
}
