// The automatic binding changes scripts make on gathering objects, with the
// rights they need and their audit records, and the attributes they read.
#include "ovcore-classes-autobind-script.h"

#include "ovcore-classes-autobind.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-changes.h"
#include "../script-objects/netobj-methods.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

#include <cstring>

int SetAutoBindModeFromScript(NetObj &object, AutoBindTarget &binding, OVSL_Value *bind, OVSL_Value *unbind, OVSL_Value **result,
                              OVSL_VM *vm, const wchar_t *label)
{
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, object))
      return Refuse(vm, result);
   binding.setAutoBindMode(0, bind->isTrue(), unbind->isTrue());
   AuditModifiedByScript(vm, object, label);
   return ReturnNull(vm, result);
}

int SetAutoBindFilterFromScript(NetObj &object, AutoBindTarget &binding, OVSL_Value *argument, OVSL_Value **result, OVSL_VM *vm,
                                const wchar_t *label)
{
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, object))
      return Refuse(vm, result);
   if (!IsText(argument))
      return OVSL_ERR_NOT_STRING;
   binding.setAutoBindFilter(0, argument->getValueAsCString());
   // The binding part leaves saving to its callers; unsaved, the new filter
   // would be gone at the next restart.
   object.setModified(CHANGE_CLASS_DATA);
   AuditModifiedByScript(vm, object, label);
   return ReturnNull(vm, result);
}

const char *const AUTO_BIND_ATTRIBUTE_NAMES[3] = {"autoBindScript", "isAutoBindEnabled", "isAutoUnbindEnabled"};

OVSL_Value *GetAutoBindAttributeFromScript(OVSL_VM *vm, const AutoBindTarget &binding, const OVSL_Identifier &name)
{
   if (!strcmp(name.value, AUTO_BIND_ATTRIBUTE_NAMES[0]))
   {
      std::unique_ptr<String> source = binding.getAutoBindFilterSource(0);
      return vm->createValue((source != nullptr) ? source->cstr() : L"");
   }
   if (!strcmp(name.value, AUTO_BIND_ATTRIBUTE_NAMES[1]))
      return vm->createValue(binding.isAutoBindEnabled(0));
   if (!strcmp(name.value, AUTO_BIND_ATTRIBUTE_NAMES[2]))
      return vm->createValue(binding.isAutoUnbindEnabled(0));
   return nullptr;
}
