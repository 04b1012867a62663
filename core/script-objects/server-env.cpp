// The server's script environment: the script library and the function sets it offers, where
// output and traces go, what every run of its VMs is given, and the server constants scripts may
// name.
#include "ovcore-script-env-server.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-script-env-constants.h"
#include "ovcore-script-objects-function-sets.h"
#include "ovcore-script-objects.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>

#define SCRIPT_TRACE_TAG L"ovsl.trace"

OVSL_ServerEnv::OVSL_ServerEnv(bool enableSqlQuery) : m_enableSqlQuery(enableSqlQuery)
{
   setLibrary(GetServerScriptLibrary());
   const ServerScriptFunctionSets &sets = GetServerScriptFunctionSets();
   registerFunctionSet(sets.general.count, sets.general.functions);
   registerFunctionSet(sets.dataCollection.count, sets.dataCollection.functions);
   if (IsServerFlagSet(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS))
      registerFunctionSet(sets.container.count, sets.container.functions);
   if (IsServerFlagSet(AF_ENABLE_OVSL_FILE_IO_FUNCTIONS))
      registerIOFunctions();
   if (enableSqlQuery)
      registerFunctionSet(sets.sql.count, sets.sql.functions);
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   ForEachModuleEntry(&OVMODULE::pfOVSLServerEnvConfig,
                      [this](const OVMODULE &, void (*configure)(OVSL_ServerEnv *))
                      {
                         configure(this);
                         return false;
                      });
}

void OVSL_ServerEnv::print(const wchar_t *text)
{
   if (m_console != nullptr)
      m_console->write((text != nullptr) ? text : L"(null)");
}

void OVSL_ServerEnv::trace(int level, const wchar_t *text)
{
   if (level == 0)
      ovlog_write_tag(OVLOG_INFO, SCRIPT_TRACE_TAG, L"%ls", text);
   else
      ovlog_debug_tag(SCRIPT_TRACE_TAG, level, L"%ls", text);
}

void OVSL_ServerEnv::configureVM(OVSL_VM *vm)
{
   OVSL_Environment::configureVM(vm);
   vm->setStorage(GetServerPersistentStorage());
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   ForEachModuleEntry(&OVMODULE::pfOVSLVMConfig,
                      [vm](const OVMODULE &, void (*configure)(OVSL_VM *))
                      {
                         configure(vm);
                         return false;
                      });
}

OVSL_Value *OVSL_ServerEnv::getConstantValue(const OVSL_Identifier &name, OVSL_ValueManager *manager)
{
   OVSL_Value *value = GetServerConstantValue(name, manager);
   return (value != nullptr) ? value : OVSL_Environment::getConstantValue(name, manager);
}
