// The script functions of the server's time-bound bookkeeping: entering
// maintenance, counting and cancelling scheduled tasks by key, the downtime
// of objects under a tag and notifications for the user support
// application. Argument types are tested before the object's class, then
// the right; a refusal is an ordinary null (or 0 for a cancellation).
#include "ovcore-config-tools-user-agent.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-script-objects-downtime.h"
#include "ovcore-script-objects-helpers.h"
#include "ovcore-script-objects-script-functions.h"
#include "ovcore-security-system-rights.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

namespace
{
// CalculateDowntime's first argument: a monitored object or an object identifier; none when no object has it.
int ObjectOrIdentifier(OVSL_Value *value, std::shared_ptr<NetObj> *object)
{
   if (value->isInteger())
   {
      *object = FindObjectById(value->getValueAsUInt32());
      return OVSL_ERR_SUCCESS;
   }
   return MonitoredObjectArgument(value, object);
}
} // namespace

// EnterMaintenance(object[, comments])
int F_EnterMaintenance(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if ((argc == 2) && !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   std::shared_ptr<NetObj> object;
   int error = MonitoredObjectArgument(argv[0], &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (vm->validateAccess(0, OBJECT_ACCESS_MAINTENANCE, object.get()))
   {
      object->enterMaintenanceMode(ScriptUserId(vm), (argc == 2) ? argv[1]->getValueAsCString() : nullptr);
      vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, object->getId(), L"Requested maintenance mode enter for object %ls [%u] by script",
                        object->getName(), object->getId());
   }
   return ReturnScriptValue(result, vm->createValue());
}

int F_CancelScheduledTasksByKey(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if (!vm->validateAccess(1, SYSTEM_ACCESS_ALL_TASKS, nullptr))
      return ReturnScriptValue(result, vm->createValue(static_cast<int32_t>(0)));
   const wchar_t *key = argv[0]->getValueAsCString();
   int count = DeleteScheduledTasksByKey(key);
   if (count > 0)
      vm->writeAuditLog(L"SYSCFG", true, 0, L"%d scheduled tasks with key \"%ls\" deleted by script", count, key);
   return ReturnScriptValue(result, vm->createValue(static_cast<int32_t>(count)));
}

int F_CountScheduledTasksByKey(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   return ReturnScriptValue(result, vm->createValue(static_cast<int32_t>(CountScheduledTasksByKey(argv[0]->getValueAsCString()))));
}

// CalculateDowntime(object or identifier, tag, start, end): every type is tested before the class and the lookup.
int F_CalculateDowntime(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isObject() && !argv[0]->isInteger())
      return OVSL_ERR_NOT_OBJECT;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   if (!argv[2]->isInteger() || !argv[3]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   std::shared_ptr<NetObj> object;
   int error = ObjectOrIdentifier(argv[0], &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if ((object == nullptr) || !vm->validateAccess(0, OBJECT_ACCESS_READ, object.get()))
      return ReturnScriptValue(result, vm->createValue());
   return ReturnScriptValue(result, CalculateDowntimeForOVSL(object->getId(), argv[2]->getValueAsUInt32(), argv[3]->getValueAsUInt32(),
                                                  argv[1]->getValueAsCString(), vm));
}

// CreateUserAgentNotification(object, message, start, end[, onStartup]): times may be reals, truncated.
int F_CreateUserAgentNotification(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 4) || (argc > 5))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   if (!argv[2]->isNumeric() || !argv[3]->isNumeric())
      return OVSL_ERR_NOT_INTEGER;
   std::shared_ptr<NetObj> object;
   int error = MonitoredObjectArgument(argv[0], &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!vm->validateAccess(1, SYSTEM_ACCESS_USER_AGENT_NOTIFICATIONS, nullptr))
      return ReturnScriptValue(result, vm->createValue());

   UserAgentNotificationItem *notification =
       CreateUserAgentNotificationItem(argv[1]->getValueAsCString(), {object->getId()}, argv[2]->getValueAsInt64(),
                                       argv[3]->getValueAsInt64(), (argc == 5) && argv[4]->isTrue(), ScriptUserId(vm));
   if (notification == nullptr)
      return ReturnScriptValue(result, vm->createValue());
   uint32_t id = notification->getId();
   notification->decRefCount();
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, object->getId(), L"User support application notification %u created by script", id);
   return ReturnScriptValue(result, vm->createValue(id));
}
