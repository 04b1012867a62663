// The maintenance, journal, downtime, management and deletion methods of the script class "NetObj", with
// user support notifications, macro expansion and responsible users. Their audit records tell
// whether the object model did what was asked.
#include "netobj-methods.h"

#include "ovcore-config-tools-maintenance-journal.h"
#include "ovcore-config-tools-user-agent.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-macros.h"
#include "ovcore-script-env-userdb.h"
#include "ovcore-script-objects-downtime.h"
#include "ovcore-script-objects-maintenance-journal.h"
#include "ovcore-security-system-rights.h"

namespace
{
// enterMaintenance([comments])
int EnterMaintenance(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   // The right is checked before the arguments, so a caller without it gets false even when the
   // argument count or type is wrong too.
   if (!IsAllowed(vm, OBJECT_ACCESS_MAINTENANCE, target))
      return Refuse(vm, result);
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if ((argc == 1) && !IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   // With no argument the object is handed a null comment; argv[0] is read only when argc is 1.
   target.enterMaintenanceMode(ScriptUserId(vm), (argc == 1) ? argv[0]->getValueAsCString() : nullptr);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Requested maintenance mode enter for object %ls [%u] by script",
                     target.getName(), target.getId());
   return ReturnNull(vm, result);
}

// Needs the same right as entering and also gives false on refusal, null once the exit has been
// requested. The method table fixes the argument count at zero, so none is tested here.
int LeaveMaintenance(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MAINTENANCE, target))
      return Refuse(vm, result);
   target.leaveMaintenanceMode(ScriptUserId(vm));
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Requested maintenance mode exit for object %ls [%u] by script",
                     target.getName(), target.getId());
   return ReturnNull(vm, result);
}

// readMaintenanceJournal([start[, end]]): an absent time leaves that side of the range open.
int ReadJournal(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // This bound also guards the array below, which has room for two values.
   if (argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   // A slot without an argument stays 0, which stands for an open side. A single argument of 1000
   // gives {1000, 0}: from 1000 on, with no end.
   int64_t times[2] = {0, 0};
   for (int i = 0; i < argc; i++)
   {
      if (!argv[i]->isInteger())
         return OVSL_ERR_NOT_INTEGER;
      times[i] = argv[i]->getValueAsInt64();
   }
   *result = ReadMaintenanceJournalForOVSL(TargetOf(object).getId(), vm, times[0], times[1]);
   return OVSL_ERR_SUCCESS;
}

// calculateDowntime(tag, start, end): no access check, as reading the
// object's own attributes needs none.
int CalculateDowntime(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   if (!argv[1]->isInteger() || !argv[2]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   *result = CalculateDowntimeForOVSL(TargetOf(object).getId(), argv[1]->getValueAsUInt32(), argv[2]->getValueAsUInt32(),
                                      argv[0]->getValueAsCString(), vm);
   return OVSL_ERR_SUCCESS;
}

// Adds the text to the journal in the name of the script's user. The outcome of the write is both
// the script's result and the success mark of the audit record. False can thus mean a refused
// right or a failed write, but only the failed write is audited here.
int WriteJournal(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MAINTENANCE, target))
      return Refuse(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   bool written = WriteMaintenanceJournal(target.getId(), ScriptUserId(vm), argv[0]->getValueAsCString());
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, written, target.getId(), L"Maintenance journal record for object %ls added by script",
                     target.getName());
   *result = vm->createValue(written);
   return OVSL_ERR_SUCCESS;
}

int Manage(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   // The object is asked only once the right is granted. Either refusal returns false before the
   // status is touched, while success returns null.
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target) || !target.isManagementStatusChangeAllowed(true))
      return Refuse(vm, result);
   target.setMgmtStatus(true);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Object %ls set to managed state by script", target.getName());
   return ReturnNull(vm, result);
}

// The object model refuses by itself when the change is not allowed.
int Unmanage(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   // Unlike in manage, nothing is asked beforehand; the answer of setMgmtStatus goes into the
   // audit record instead. The script gets null whether or not the status changed, so it cannot
   // tell from the result.
   bool changed = target.setMgmtStatus(false);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, changed, target.getId(), L"Object %ls set to unmanaged state by script", target.getName());
   return ReturnNull(vm, result);
}

// The script keeps its reference, so the deleted object stays readable.
int Delete(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   // ValidateObjectDeletion returns 0 when the object may go. Any other code becomes a plain
   // false, and its reason is not passed on to the script.
   if (!IsAllowed(vm, OBJECT_ACCESS_DELETE, target) || (ValidateObjectDeletion(target) != 0))
      return Refuse(vm, result);
   // Written ahead of the deletion, so the id and name are taken while the object is still in its
   // normal state.
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Object %ls deleted by script", target.getName());
   target.deleteObject();
   return ReturnNull(vm, result);
}

// createUserAgentNotification(message, start, end[, onStartup]): the arguments are checked
// before the system right.
int CreateUserAgentNotification(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 3) || (argc > 4))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   if (!argv[1]->isInteger() || !argv[2]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   // A system right, not a right on the object, hence the null object. Refusal gives null here
   // rather than false, the same result as when the item cannot be created.
   if (!vm->validateAccess(1, SYSTEM_ACCESS_USER_AGENT_NOTIFICATIONS, nullptr))
      return ReturnNull(vm, result);

   NetObj &target = TargetOf(object);
   // The startup flag is true only when a fourth argument exists and is true; argc has to be
   // tested first, since argv[3] is not there otherwise.
   UserAgentNotificationItem *notification =
       CreateUserAgentNotificationItem(argv[0]->getValueAsCString(), {target.getId()}, argv[1]->getValueAsInt64(),
                                       argv[2]->getValueAsInt64(), (argc == 4) && argv[3]->isTrue(), ScriptUserId(vm));
   if (notification == nullptr)
      return ReturnNull(vm, result);
   uint32_t id = notification->getId();
   // Gives back the reference received from the creating call. The id is read before this, because
   // the item may be gone once the reference is dropped.
   notification->decRefCount();
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"User support application notification %u created by script", id);
   *result = vm->createValue(id);
   return OVSL_ERR_SUCCESS;
}

// Expands the macros of the text for the script's object, with the other context arguments null.
// MayRunScriptMacros judges the VM, text and object, and its answer is handed to ExpandText as the
// last argument.
int ExpandString(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   const wchar_t *text = argv[0]->getValueAsCString();
   const std::shared_ptr<NetObj> &target = OVSL_NetObjClass::objectOf(object);
   StringBuffer expanded =
       ExpandText(text, target, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, MayRunScriptMacros(vm, text, target.get()));
   *result = vm->createValue(expanded.cstr());
   return OVSL_ERR_SUCCESS;
}

// getResponsibleUsers(tag): a null tag takes all.
int GetResponsibleUsers(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsOptionalText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   *result = ResponsibleUsersForOVSL(TargetOf(object), OptionalTextOf(argv[0]), vm);
   return OVSL_ERR_SUCCESS;
}

// Each count must match what the handler reads: those with a fixed count index argv without
// testing argc, so a lower number here would let them read past the arguments. Handlers with -1
// test argc themselves.
const NetObjMethod s_managementMethods[] = {
    {"calculateDowntime", CalculateDowntime, 3},
    {"createUserAgentNotification", CreateUserAgentNotification, -1},
    {"delete", Delete, 0},
    {"enterMaintenance", EnterMaintenance, -1},
    {"expandString", ExpandString, 1},
    {"getResponsibleUsers", GetResponsibleUsers, 1},
    {"leaveMaintenance", LeaveMaintenance, 0},
    {"manage", Manage, 0},
    {"readMaintenanceJournal", ReadJournal, -1},
    {"unmanage", Unmanage, 0},
    {"writeMaintenanceJournal", WriteJournal, 1},
};
} // namespace

OVSL_Value *ResponsibleUsersForOVSL(const NetObj &object, const wchar_t *tag, OVSL_VM *vm)
{
   // The list belongs to this function and is freed on return, after the ids have been copied out
   // of it.
   std::unique_ptr<StructArray<ResponsibleUser>> users(object.getAllResponsibleUsers(tag));
   std::vector<uint32_t> ids;
   for (int i = 0; i < users->size(); i++)
      ids.push_back(users->get(i)->userId);
   return GetUserDBObjectsForOVSL(ids, vm);
}

NetObjMethodGroup NetObjManagementMethods()
{
   return GroupOf(s_managementMethods);
}
