// The registry of task handlers and the rule of who may schedule what.
// Handlers are registered during the activation, before the scheduler
// threads run, and only read afterwards, so the registry has no lock.
#include "scheduler-internal.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovstrmap.h>
#include <ovunicode.h>

#include <jansson.h>

#include <atomic>
#include <cwchar>

// Maps each handler id to its function and required rights, and answers which handlers a user may
// see and schedule. Both listing functions filter the registry by the caller's rights, while
// CheckScheduledTaskAccess decides on a single request. For maintenance handlers it also asks a
// separately installed callback about the object. That callback is atomic, as it can be set
// independently of the registration.
static StringObjectMap<SchedulerTaskHandler> s_handlers(Ownership::True);

void RegisterSchedulerTaskHandler(const wchar_t *id, ScheduledTaskHandler handler, uint64_t requiredRights)
{
   s_handlers.set(id, new SchedulerTaskHandler{handler, requiredRights});
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 6, L"Registered scheduler task %ls", id);
}

// The registry keeps ownership of the result. A null id is looked up as an empty one.
const SchedulerTaskHandler *FindSchedulerTaskHandler(const wchar_t *id)
{
   return s_handlers.get((id != nullptr) ? id : L"");
}

json_t *GetSchedulerTaskHandlersAsJson(uint64_t systemRights)
{
   json_t *list = json_array();
   for (const auto &entry : s_handlers)
   {
      // One shared bit is enough to be listed. Handlers with requiredRights 0 share no bit with
      // anyone and are left out.
      if ((entry.value->requiredRights & systemRights) == 0)
         continue;
      char *id = UTF8StringFromWideString(entry.key);
      // json_string copies the text and the array takes over the new reference, so only the
      // converted id is left to free.
      json_array_append_new(list, json_string(id));
      MemFree(id);
   }
   return list;
}

void GetSchedulerTaskHandlers(OVCPMessage *msg, uint64_t systemRights)
{
   uint32_t count = 0;
   for (const auto &entry : s_handlers)
   {
      // The field number grows only for listed handlers, which keeps the ids consecutive: three
      // matches use 0x10000000 to 0x10000002 and the count sent is 3.
      if ((entry.value->requiredRights & systemRights) != 0)
         msg->setField(0x10000000 + count++, entry.key);
   }
   msg->setField(VID_TASK_HANDLER_COUNT, count);
}

static std::atomic<MaintenanceAccessCheck> s_maintenanceAccessCheck{nullptr};

void SetMaintenanceAccessCheck(MaintenanceAccessCheck check)
{
   s_maintenanceAccessCheck.store(check);
}

static ObjectAccessCheck CheckMaintenanceAccess(uint32_t userId, uint32_t objectId)
{
   // Loaded once, so that the null test and the call see the same pointer even if another thread
   // sets a new one. Until a check is set, every object counts as missing.
   MaintenanceAccessCheck check = s_maintenanceAccessCheck.load();
   return (check != nullptr) ? check(userId, objectId) : ObjectAccessCheck::NO_SUCH_OBJECT;
}

static uint32_t CheckMaintenanceObjectAccess(const wchar_t *handlerId, uint32_t userId, uint32_t objectId)
{
   switch (CheckMaintenanceAccess(userId, objectId))
   {
   case ObjectAccessCheck::GRANTED:
      return RCC_SUCCESS;
   case ObjectAccessCheck::NO_SUCH_OBJECT:
      return RCC_INVALID_OBJECT_ID;
   case ObjectAccessCheck::DENIED:
      // Leaves the switch for the log line and the refusal below.
      break;
   }
   ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 4,
                   L"Attempt to schedule task with handler %ls by user [%u] failed because of insufficient rights on object [%u]",
                   handlerId, userId, objectId);
   return RCC_ACCESS_DENIED;
}

// A handler that is not registered is refused: nothing could check what the
// task would do, and it would never run.
uint32_t CheckScheduledTaskAccess(const wchar_t *handlerId, uint32_t userId, uint32_t objectId, uint64_t systemRights)
{
   const wchar_t *id = (handlerId != nullptr) ? handlerId : L"";
   const SchedulerTaskHandler *handler = FindSchedulerTaskHandler(id);
   if (handler == nullptr)
   {
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 4,
                      L"Attempt to schedule task with handler %ls by user [%u] failed because handler is not registered", id, userId);
      return RCC_ACCESS_DENIED;
   }
   // All required bits must be held: with 0x6 required and 0x2 held, the masked value 0x2 differs
   // from 0x6 and the request is refused. Zero needs its own test, since the mask comparison would
   // let everybody through.
   if ((handler->requiredRights == 0) || ((handler->requiredRights & systemRights) != handler->requiredRights))
   {
      ovlog_debug_tag(SCHEDULER_DEBUG_TAG, 4,
                      L"Attempt to schedule task with handler %ls by user [%u] failed because of insufficient rights", id, userId);
      return RCC_ACCESS_DENIED;
   }
   // 12 is the length of the prefix including its dot, so "Maintenance.Enter" and
   // "Maintenance.Leave" both go on to the object check. The comparison is case-sensitive.
   if (!wcsncmp(id, L"Maintenance.", 12))
      return CheckMaintenanceObjectAccess(id, userId, objectId);
   return RCC_SUCCESS;
}
