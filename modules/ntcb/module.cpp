// The NTCB telematics module's entry: vehicle terminals speaking NTCB with
// FLEX inside report for their mobile devices over the module's listener.
#include "ntcb-registry.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>

DEFINE_MODULE_METADATA("NTCB", "Orvane")

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"NTCB", MAX_MODULE_NAME - 1);
   module->pfInitialize = InitNtcbModule;
   module->pfServerStarted = StartNtcbListener;
   module->pfShutdown = ShutdownNtcbModule;
   module->pfProcessServerConsoleCommand = ProcessNtcbConsoleCommand;
   return true;
}
