// A script text of the server's own folders (housekeeper and start-up
// scripts) compiled and run in the server's script environment, and the error
// text of a failure.
#include "ovcore-script-env-housekeeper.h"
#include "ovcore-script-env-server.h"

#include <ovsl-compiler.h>
#include <ovsl-vm.h>

#include <memory>

ServerScriptOutcome RunServerScriptText(const char *source, bool enableSqlQuery, String *message)
{
   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(source, new OVSL_ServerEnv(enableSqlQuery), &diag));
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
