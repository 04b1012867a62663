// The console host's script environment: file access, the OS module, modules from the current
// directory, a coloured trace, and the host's version in "$ovscript".
#include "script-env.h"
#include <ovsl-vm.h>
#include <ovterminal.h>
#include <ovversion.h>

OVSL_ExternalScriptEnv::OVSL_ExternalScriptEnv()
{
   registerIOFunctions();
   registerModuleSet(g_osModuleCount, g_osModule);
   setModuleFolder(".");
}

void OVSL_ExternalScriptEnv::trace(int level, const wchar_t *text)
{
   WriteToTerminalEx(L"\x1b[30;1m[%d] %ls\x1b[0m\n", level, (text != nullptr) ? text : L"(null)");
}

void OVSL_ExternalScriptEnv::configureVM(OVSL_VM *vm)
{
   OVSL_Environment::configureVM(vm);
   vm->setGlobalVariable("$ovscript", vm->createValue(ORVANE_VERSION_STRING));
}
