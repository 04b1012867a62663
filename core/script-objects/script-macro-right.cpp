// The right a script needs to have a text's script macros expanded: they run library scripts
// with no security context of their own, so only for those who could run them on the object.
#include "ovcore-script-objects-helpers.h"

#include "ovcore-objects-access-rights.h"

#include <cwchar>

bool MayRunScriptMacros(OVSL_VM *vm, const wchar_t *text, const NetObj *object)
{
   if ((wcsstr(text, L"%[") == nullptr) && (wcsstr(text, L"%~[") == nullptr))
      return true;
   return vm->validateAccess(0, OBJECT_ACCESS_CONTROL, object);
}
