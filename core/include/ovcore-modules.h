// Server modules (".ovm" plug-in libraries): loaded at start-up from the
// configuration file's "Module" list, then called only through the entry
// points of their descriptors at fixed places in the server. The descriptor
// layout is in ovmodule.h.
//
// Thread-safety: the module list is filled during start-up only and read
// without a lock afterwards; modules are never unloaded.
#pragma once

class ServerConsole;

// False when a required module failed (start-up stops).
bool LoadServerModules();
// End of activation; skipped once shutdown has begun.
void CallModulesServerStarted();
// Start of shutdown.
void CallModulesShutdown();
// True when a module handled the command line.
bool CallModulesConsoleCommand(const wchar_t *command, ServerConsole *console);
