// Calls into the loaded server modules: server start, shutdown, and the console and mobile device
// commands a module may take; only shutdown is called once the server is shutting down.
#include "ovcore-kernel-modules.h"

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

// The first module in load order that takes a session's command; -1 when
// none did or shutdown has begun.
template <typename Handler, typename Code, typename Session>
static int CallModulesCommandHandler(Handler OVMODULE::*slot, Code command, OVCPMessage *request, Session *session)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return -1;
   int result = -1;
   ForEachModuleEntry(slot,
                      [&](const OVMODULE &, auto handleCommand)
                      {
                         result = handleCommand(command, request, session);
                         return result != -1;
                      });
   return result;
}

int CallModulesMobileDeviceCommand(uint32_t command, OVCPMessage *request, MobileDeviceSession *session)
{
   return CallModulesCommandHandler(&OVMODULE::pfMobileDeviceCommandHandler, command, request, session);
}

int CallModulesClientCommand(uint16_t command, OVCPMessage *request, ClientSession *session)
{
   return CallModulesCommandHandler(&OVMODULE::pfClientCommandHandler, command, request, session);
}
