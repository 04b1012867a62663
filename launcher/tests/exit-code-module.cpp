// A server module for the run tests: once the server has started it sets
// the exit code a cluster node leaves with when it must restart into
// standby, so a test sees which code the process ends with.
#include <ovcore-server.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-module-descriptor.h>

#include <cwchar>

static const int RESTART_INTO_STANDBY_EXIT_CODE = 94;

DEFINE_MODULE_METADATA("EXITCODE", "Orvane Test Vendor")

static void ServerStarted()
{
   SetServerExitCode(RESTART_INTO_STANDBY_EXIT_CODE);
}

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"EXITCODE", MAX_MODULE_NAME - 1);
   module->pfServerStarted = ServerStarted;
   return true;
}
