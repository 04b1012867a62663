// Throw-away: stands in for the module loader until it is merged.
#include <ovcore-modules.h>

bool CallModulesConsoleCommand(const wchar_t *, ServerConsole *)
{
   return false;
}
