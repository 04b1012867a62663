// The custom attribute methods of the script class "NetObj". Names that begin with "$$" are the
// system's own attributes: scripts neither read, set nor delete them here.
#include "netobj-methods.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-script-objects-helpers.h"

namespace
{
const wchar_t *TextOf(OVSL_Value *value)
{
   return (value != nullptr) ? value->getValueAsCString() : nullptr;
}

int GetCustomAttribute(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   OVSL_Value *value = TargetOf(object).getCustomAttributeForOVSL(vm, argv[0]->getValueAsCString());
   *result = (value != nullptr) ? value : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// setCustomAttribute(name, value[, inheritable]): without the third argument the inheritable
// flag stays as it was.
int SetCustomAttribute(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   if ((argc < 2) || (argc > 3))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   const wchar_t *name = argv[0]->getValueAsCString();
   if (IsSystemAttributeName(name))
      return Refuse(vm, result);

   OVSL_Value *previous = target.getCustomAttributeForOVSL(vm, name);
   StateChange change = (argc == 2) ? StateChange::IGNORE : (argv[2]->isTrue() ? StateChange::SET : StateChange::CLEAR);
   int error = SetCustomAttributeFromOVSLValue(&target, name, argv[1], change);
   if (error != OVSL_ERR_SUCCESS)
   {
      if (previous != nullptr)
         vm->releaseValue(previous);
      return error;
   }
   SharedString stored = target.getCustomAttribute(name);
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), TextOf(previous), stored.isNull() ? L"" : stored.cstr(), 'T',
                               L"Custom attribute \"%ls\" of object %ls set by script", name, target.getName());
   *result = (previous != nullptr) ? previous : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int DeleteCustomAttribute(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   const wchar_t *name = argv[0]->getValueAsCString();
   if (IsSystemAttributeName(name))
      return ReturnNull(vm, result);

   OVSL_Value *current = target.getCustomAttributeForOVSL(vm, name);
   target.deleteCustomAttribute(name);
   if (current == nullptr)
      return ReturnNull(vm, result);
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), current->getValueAsCString(), nullptr, 'T',
                               L"Custom attribute \"%ls\" of object %ls deleted by script", name, target.getName());
   *result = current;
   return OVSL_ERR_SUCCESS;
}

const NetObjMethod s_customAttributeMethods[] = {
    {"deleteCustomAttribute", DeleteCustomAttribute, 1},
    {"getCustomAttribute", GetCustomAttribute, 1},
    {"setCustomAttribute", SetCustomAttribute, -1},
};
} // namespace

NetObjMethodGroup NetObjCustomAttributeMethods()
{
   return GroupOf(s_customAttributeMethods);
}
