// The script functions that rename an object, manage or unmanage it, end
// its maintenance, set an interface's expected state and set a custom
// attribute. They live with the object classes because the interface is
// one of them; each checks its arguments, then the right on the object, and
// leaves one audit record of what it changed.
#include "ovcore-classes-interface-script.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-script-functions.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-script-objects-helpers.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

int F_RenameObject(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> object;
   int error = MonitoredObjectAndTextArguments(argv, &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!vm->validateAccess(0, OBJECT_ACCESS_MODIFY, object.get()))
      return ReturnScriptValue(result, vm->createValue(false));
   String oldName(object->getName());
   const wchar_t *newName = argv[1]->getValueAsCString();
   object->setName(String(newName).substring(0, SCRIPT_OBJECT_NAME_LENGTH).cstr());
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, object->getId(), oldName.cstr(), newName, 'T', L"Object %ls renamed to %ls by script",
                               oldName.cstr(), newName);
   return ReturnScriptValue(result, vm->createValue(true));
}

int F_ManageObject(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> object;
   int error = MonitoredObjectArgument(argv[0], &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!vm->validateAccess(0, OBJECT_ACCESS_MODIFY, object.get()) || !object->isManagementStatusChangeAllowed(true))
      return ReturnScriptValue(result, vm->createValue(false));
   object->setMgmtStatus(true);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, object->getId(), L"Object %ls set to managed state by script", object->getName());
   return ReturnScriptValue(result, vm->createValue(true));
}

// Refused like its managing twin when the object does not allow the change,
// so no record claims a change that never happened.
int F_UnmanageObject(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> object;
   int error = MonitoredObjectArgument(argv[0], &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!vm->validateAccess(0, OBJECT_ACCESS_MODIFY, object.get()) || !object->isManagementStatusChangeAllowed(false))
      return ReturnScriptValue(result, vm->createValue(false));
   object->setMgmtStatus(false);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, object->getId(), L"Object %ls set to unmanaged state by script", object->getName());
   return ReturnScriptValue(result, vm->createValue(true));
}

int F_LeaveMaintenance(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> object;
   int error = MonitoredObjectArgument(argv[0], &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (vm->validateAccess(0, OBJECT_ACCESS_MAINTENANCE, object.get()))
   {
      object->leaveMaintenanceMode(ScriptUserId(vm));
      vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, object->getId(), L"Requested maintenance mode exit for object %ls [%u] by script",
                        object->getName(), object->getId());
   }
   return ReturnScriptValue(result, vm->createValue());
}

int F_SetInterfaceExpectedState(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> object;
   int error = MonitoredObjectArgument(argv[0], g_ovslInterfaceClass.getName(), &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   int state = ExpectedInterfaceStateOf(argv[1]);
   if ((state < 0) || !vm->validateAccess(0, OBJECT_ACCESS_MODIFY, object.get()))
      return ReturnScriptValue(result, vm->createValue());
   Interface &iface = static_cast<Interface &>(*object);
   int oldState = (iface.getFlags() & IF_EXPECTED_STATE_MASK) >> IF_EXPECTED_STATE_SHIFT;
   iface.setExpectedState(state);
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, iface.getId(), ExpectedInterfaceStateName(oldState), ExpectedInterfaceStateName(state),
                               'T', L"Expected state of interface %ls [%u] on node %ls changed by script", iface.getName(), iface.getId(),
                               iface.getParentNodeName().cstr());
   return ReturnScriptValue(result, vm->createValue());
}

// Names that begin with "$$" are the system's own and are left alone.
int F_SetCustomAttribute(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> object;
   int error = MonitoredObjectAndTextArguments(argv, &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   const wchar_t *name = argv[1]->getValueAsCString();
   if (!vm->validateAccess(0, OBJECT_ACCESS_MODIFY, object.get()) || IsSystemAttributeName(name))
      return ReturnScriptValue(result, vm->createValue());

   OVSL_Value *previous = object->getCustomAttributeForOVSL(vm, name);
   error = SetCustomAttributeFromOVSLValue(object.get(), name, argv[2], StateChange::CLEAR);
   if (error != OVSL_ERR_SUCCESS)
   {
      if (previous != nullptr)
         vm->releaseValue(previous);
      return error;
   }
   SharedString stored = object->getCustomAttribute(name);
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, object->getId(), (previous != nullptr) ? previous->getValueAsCString() : nullptr,
                               stored.isNull() ? L"" : stored.cstr(), 'T', L"Custom attribute \"%ls\" of object %ls set by script", name,
                               object->getName());
   return ReturnScriptValue(result, (previous != nullptr) ? previous : vm->createValue());
}
