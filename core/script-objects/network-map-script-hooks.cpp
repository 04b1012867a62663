// A network map's scripts as the server's other filter scripts: compiled
// and reported under the object type "Network map", and the object filter
// run on a VM that may not write while scripts are restricted.
#include "ovcore-script-objects-networkmap.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-topology-networkmap-scripts.h"

#include <ovsl-vm.h>
#include <ovsrvflags.h>

namespace
{
const wchar_t *const MAP_SCRIPT_CONTEXT = L"Network map";

OVSL_Program *CompileMapScript(const wchar_t *source, const NetObj &map, const wchar_t *scriptName)
{
   return CompileServerScript(source, MAP_SCRIPT_CONTEXT, &map, 0, L"%ls", scriptName);
}

ScriptVMHandle CreateMapFilterVM(const OVSL_Program &program, const std::shared_ptr<NetObj> &object)
{
   ScriptVMHandle handle = CreateServerScriptVM(&program, object, nullptr);
   if (handle.isValid() && IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      handle.vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   return handle;
}

void ReportMapScriptError(const NetObj &object, const wchar_t *errorText, const wchar_t *scriptName)
{
   ReportScriptError(MAP_SCRIPT_CONTEXT, &object, 0, errorText, L"%ls", scriptName);
}
} // namespace

void InstallNetworkMapScriptHooks()
{
   SetNetworkMapScriptHooks({CompileMapScript, CreateMapFilterVM, ReportMapScriptError});
}
