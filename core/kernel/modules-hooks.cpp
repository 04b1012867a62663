#include "ovcore-modules.h"

#include <ovsrvflags.h>

void CallModulesServerStarted()
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   ForEachModuleEntry(&OVMODULE::pfServerStarted,
                      [](const OVMODULE &, auto serverStarted)
                      {
                         serverStarted();
                         return false;
                      });
}

void CallModulesShutdown()
{
   ForEachModuleEntry(&OVMODULE::pfShutdown,
                      [](const OVMODULE &, auto shutdown)
                      {
                         shutdown();
                         return false;
                      });
}

bool CallModulesConsoleCommand(const wchar_t *command, ServerConsole *console)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return false;
   return ForEachModuleEntry(&OVMODULE::pfProcessServerConsoleCommand,
                             [&](const OVMODULE &, auto processCommand) { return processCommand(command, console); });
}
