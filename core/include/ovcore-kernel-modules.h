// Server modules (".ovm" plug-in libraries): loaded at start-up from the
// configuration file's "Module" list, then called only through the entry
// points of their descriptors at fixed places in the server. The descriptor
// layout is in ovcore-kernel-module-descriptor.h.
//
// Where modules are found: an entry holding a '/' is a path used as written;
// a bare name is a file in the server's library folder ("LibraryDirectory",
// or the installation's library folder when that is empty), beside the
// server's own libraries and drivers. ".ovm" is appended unless the name
// already ends in ".ovm" or ".dll".
//
// Thread-safety: the module list is filled during start-up only and read
// without a lock afterwards; modules are never unloaded.
#pragma once

#include "ovcore-kernel-module-descriptor.h"

#include <ovarray.h>
#include <ovstring.h>

class ServerConsole;

// Loaded modules in load order: copies of their descriptors.
extern StructArray<OVMODULE> g_moduleList;

// False when a required module failed (start-up stops).
bool LoadServerModules();
// End of activation; skipped once shutdown has begun.
void CallModulesServerStarted();
// Start of shutdown.
void CallModulesShutdown();
// True when a module handled the command line.
bool CallModulesConsoleCommand(const wchar_t *command, ServerConsole *console);
// A mobile device session's command for the first module that takes it:
// -1 when none did (or shutdown has begun), else the taker's answer (1: the
// module keeps the request).
int CallModulesMobileDeviceCommand(uint32_t command, OVCPMessage *request, MobileDeviceSession *session);
// The same for a client session's command.
int CallModulesClientCommand(uint16_t command, OVCPMessage *request, ClientSession *session);

// The file a "Module" entry names (see above).
String GetServerModulePath(const wchar_t *name);

// The one walk over the module list for every hook: calls
// visitor(module, entry) for each module whose entry in the given slot is
// set, in load order, until a visitor returns true. Returns whether one did,
// so hooks that stop at the first answer and hooks that notify every module
// are both written with it, e.g.
//   ForEachModuleEntry(&OVMODULE::pfHousekeeperHook, [](const OVMODULE &, auto hook) { hook(); return false; });
template <typename Entry, typename Visitor> bool ForEachModuleEntry(Entry OVMODULE::*slot, Visitor visitor)
{
   for (const OVMODULE &module : g_moduleList)
   {
      Entry entry = module.*slot;
      if (entry != nullptr && visitor(module, entry))
         return true;
   }
   return false;
}
