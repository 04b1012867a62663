// Throw-away definitions of functions whose real code is being written on
// other branches (database lock and identifiers, global settings, console
// interpreter, module and driver loaders); removed as those branches land.
#include "ovcore-console.h"
#include "ovcore-dblock.h"
#include "ovcore-ids.h"
#include "ovcore-modules.h"
#include "ovcore-ndd.h"
#include "ovcore-settings.h"

#include <ovsrvflags.h>

#include <cwctype>
#include <cwchar>

uint64_t g_serverId = 0;

bool InitServerId()
{
   return true;
}

bool AcquireDatabaseLock()
{
   SetServerFlag(AF_DB_LOCKED);
   return true;
}

void UnlockDatabase()
{
   ClearServerFlag(AF_DB_LOCKED);
}

bool InitIdTable()
{
   return true;
}

uint32_t CreateUniqueId(int)
{
   return 0;
}

void SaveFirstFreeDCIId(db_handle_t *) {}

void SaveIdCounters() {}

void LoadGlobalConfig() {}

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

void CallModulesServerStarted() {}

void CallModulesShutdown() {}

bool CallModulesConsoleCommand(const wchar_t *, ServerConsole *)
{
   return false;
}

void LoadNetworkDeviceDrivers() {}

NetworkDeviceDriver *FindDriverForNode(const wchar_t *, const SNMP_ObjectId &, const wchar_t *, SNMP_Transport *)
{
   return nullptr;
}

NetworkDeviceDriver *FindDriverByName(const wchar_t *)
{
   return nullptr;
}

void GetDriverTestOIDs(StringList *) {}

void PrintNetworkDeviceDrivers(ServerConsole *) {}
