// The automatic binding changes scripts make on gathering objects, with the
// rights they need and their audit records.
#include "ovcore-classes-autobind-script.h"

#include "ovcore-classes-autobind.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-changes.h"
#include "../script-objects/netobj-methods.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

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
