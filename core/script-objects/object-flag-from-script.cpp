// The flag switches that scripts call on objects: one change of the flag word and its audit record.
#include "netobj-methods.h"

int SetObjectFlagFromScript(OVSL_Object *object, OVSL_Value *argument, OVSL_Value **result, uint32_t mask, bool inverted,
                            const wchar_t *method, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   bool flag = argument->isTrue();
   target.setFlagBits(mask, flag != inverted);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Object %ls modified by script (%ls(%ls) called)", target.getName(),
                     method, flag ? L"true" : L"false");
   return ReturnNull(vm, result);
}
