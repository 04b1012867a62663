// Scripts of exported definitions, converted from the earlier syntax unless the import says
// they are current.
#include "ovcore-events-imported-script.h"

#include <ovsl-compiler.h>

String ImportedScript(const wchar_t *script, bool scriptsInV5Syntax)
{
   if ((script == nullptr) || (*script == 0))
      return String();
   if (scriptsInV5Syntax)
      return String(script);
   char *converted = OVSLConvertToV5(script);
   String result((converted != nullptr) ? converted : "");
   MemFree(converted);
   return result;
}
