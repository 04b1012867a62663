// Maintenance of a data collection target. The event that opens the period
// is posted before anything is recorded and the target is marked as in
// maintenance last, so that a target is never in maintenance without its
// event. Items, interfaces and network services remember their states on
// entry, so that leaving announces only what is still relevant instead of
// what the work itself caused. Unlike the base object's version, a target
// passes maintenance to no child object: the classes that carry it to their
// members (clusters, racks, data collection containers) choose which ones,
// and would otherwise reach them twice.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-events-builder.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-security-users.h"

#include <ovlog.h>
#include <ovthreadpool.h>

static const wchar_t MAINTENANCE_TAG[] = L"obj.maint";

// The user's login name, or "{id}" for an unknown user.
static String UserName(uint32_t userId)
{
   wchar_t buffer[64];
   return String(ResolveUserId(userId, buffer, true));
}

void DataCollectionTarget::forEachEnabledItem(const std::function<void(DCObject &)> &action)
{
   enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
       {
          if (item->getStatus() != ITEM_STATUS_DISABLED)
             (*static_cast<const std::function<void(DCObject &)> *>(context))(*item);
          return true;
       },
       const_cast<std::function<void(DCObject &)> *>(&action));
}

// Children of other classes pass maintenance on by themselves: their
// classes leave the target maintenance calls empty.
void DataCollectionTarget::forEachChildObject(const std::function<void(NetObj &)> &action)
{
   for (const std::shared_ptr<NObject> &element : childListSnapshot())
      action(static_cast<NetObj &>(*element));
}

// The restored state may no longer be true: a status poll finds out, after
// any other poll of the target queued before it.
void DataCollectionTarget::queueStatusPollAfterMaintenance()
{
   wchar_t key[32];
   swprintf(key, 32, L"POLL_%u", id);
   std::shared_ptr<NetObj> object = self();
   ThreadPoolExecuteSerialized(g_pollerThreadPool, key,
                               [object]()
                               {
                                  auto &target = static_cast<DataCollectionTarget &>(*object);
                                  target.doForcedStatusPoll(RegisterPoller(PollType::STATUS, object), nullptr, 0);
                               });
}

void DataCollectionTarget::enterMaintenanceMode(uint32_t userId, const wchar_t *comments)
{
   if (isInMaintenanceMode())
   {
      ovlog_debug_tag(MAINTENANCE_TAG, 5, L"%ls [%u] is already in maintenance mode", name, id);
      return;
   }
   String userName = UserName(userId);
   ovlog_debug_tag(MAINTENANCE_TAG, 4, L"Entering maintenance mode for %ls [%u] (initiated by %ls)", name, id, userName.cstr());

   uint64_t eventId = 0;
   EventBuilder(SYS_MAINTENANCE_MODE_ENTERED, id)
       .param(L"comments", comments)
       .param(L"userId", userId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"userName", userName.cstr())
       .eventIdOutput(&eventId)
       .post();

   forEachEnabledItem([](DCObject &item) { item.saveStateBeforeMaintenance(); });
   uint32_t targetId = id;
   forEachChildObject([targetId](NetObj &child) { child.saveStateForTargetMaintenance(targetId); });

   {
      LockGuard guard(m_mutex);
      m_maintenanceEventId = eventId;
      m_maintenanceStartTime = time(nullptr);
      m_maintenanceInitiator = userId;
      m_stateBeforeMaintenance = m_state;
   }
   setModified(CHANGE_PROPERTIES | CHANGE_DATA_COLLECTION);
}

void DataCollectionTarget::leaveMaintenanceMode(uint32_t userId)
{
   if (!isInMaintenanceMode())
   {
      ovlog_debug_tag(MAINTENANCE_TAG, 5, L"%ls [%u] is not in maintenance mode", name, id);
      return;
   }
   String userName = UserName(userId);
   ovlog_debug_tag(MAINTENANCE_TAG, 4, L"Leaving maintenance mode for %ls [%u] (initiated by %ls)", name, id, userName.cstr());

   EventBuilder(SYS_MAINTENANCE_MODE_LEFT, id)
       .param(L"userId", userId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"userName", userName.cstr())
       .post();

   bool stateChanged;
   {
      LockGuard guard(m_mutex);
      m_maintenanceEventId = 0;
      m_maintenanceStartTime = 0;
      m_maintenanceInitiator = 0;
      stateChanged = (m_state != m_stateBeforeMaintenance);
      m_state = m_stateBeforeMaintenance;
   }
   setModified(CHANGE_PROPERTIES);

   forEachEnabledItem([](DCObject &item) { item.generateEventsAfterMaintenance(); });
   if (stateChanged)
      queueStatusPollAfterMaintenance();
   uint32_t targetId = id;
   forEachChildObject([targetId](NetObj &child) { child.announceChangesAfterTargetMaintenance(targetId); });
}
