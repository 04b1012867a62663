// Throw-away definitions of functions whose real code is being written on
// other branches (console interpreter, module and driver loaders); removed
// as those branches land.
#include "ovcore-console.h"
#include "ovcore-modules.h"
#include "ovcore-ndd.h"

#include <ovsrvflags.h>

#include <cwctype>
#include <cwchar>

bool IsCommand(const wchar_t *, const wchar_t *, int)
{
   return false;
}

int ProcessConsoleCommand(const wchar_t *command, ServerConsole *)
{
   return (wcscasecmp(command, L"down") == 0) ? CONSOLE_SHUTDOWN : CONSOLE_CONTINUE;
}

bool LoadServerModules()
{
   return true;
}

void CallModulesServerStarted()
{
}

void CallModulesShutdown()
{
}

bool CallModulesConsoleCommand(const wchar_t *, ServerConsole *)
{
   return false;
}

void LoadNetworkDeviceDrivers()
{
}

NetworkDeviceDriver *FindDriverForNode(const wchar_t *, const SNMP_ObjectId &, const wchar_t *, SNMP_Transport *)
{
   return nullptr;
}

NetworkDeviceDriver *FindDriverByName(const wchar_t *)
{
   return nullptr;
}

void GetDriverTestOIDs(StringList *)
{
}

void PrintNetworkDeviceDrivers(ServerConsole *)
{
}
