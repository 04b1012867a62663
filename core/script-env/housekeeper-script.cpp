// A housekeeper script compiled and run in the server's script environment, with SQL queries
// allowed, and the error text of a failure.
#include "ovcore-script-env-housekeeper.h"
#include "ovcore-script-env-server.h"

#include <ovsl-compiler.h>
#include <ovsl-vm.h>

#include <memory>

ServerScriptOutcome RunHousekeeperScript(const char *source, String *message)
{
   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(source, new OVSL_ServerEnv(true), &diag));
   if (vm == nullptr)
   {
      *message = diag.errorText;
      return ServerScriptOutcome::COMPILE_FAILED;
   }
   if (!vm->run())
   {
      *message = vm->getErrorText();
      return ServerScriptOutcome::RUNTIME_ERROR;
   }
   return ServerScriptOutcome::COMPLETED;
}
