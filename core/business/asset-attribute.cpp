// One asset attribute definition's own rules: the pattern its name must match and its autofill
// script, kept trimmed and compiled.
#include "ovcore-business-asset-schema.h"
#include "ovcore-script-objects-vm.h"

#include <ovsl.h>

namespace
{
bool IsNameStart(wchar_t ch)
{
   return ((ch >= L'A') && (ch <= L'Z')) || ((ch >= L'a') && (ch <= L'z')) || (ch == L'$') || (ch == L'_');
}
} // namespace

bool IsValidAssetAttributeName(const wchar_t *name)
{
   if ((name == nullptr) || !IsNameStart(*name))
      return false;
   for (const wchar_t *ch = name + 1; *ch != 0; ch++)
   {
      if (!IsNameStart(*ch) && ((*ch < L'0') || (*ch > L'9')))
         return false;
   }
   return true;
}

void SetAssetAttributeScript(AssetAttribute *attribute, const wchar_t *source)
{
   String script = ((source != nullptr) ? String(source) : String()).trimmed();
   attribute->autofillScript = script;
   attribute->autofillProgram.reset();
   if (script.isEmpty())
      return;
   OVSL_Program *program =
       CompileServerScript(script.cstr(), L"Asset management", nullptr, 0, L"AMAutoFill::%ls", attribute->name.cstr());
   attribute->autofillProgram.reset(program);
}
