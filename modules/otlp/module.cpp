// The OpenTelemetry receiver module's entry: the descriptor the server
// loads it by.
#include "otlp-catalog.h"
#include "otlp-module.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>

DEFINE_MODULE_METADATA("OTLP", "Orvane")

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"OTLP", MAX_MODULE_NAME - 1);
   module->pfInitialize = InitOtlpModule;
   module->pfShutdown = ShutdownOtlpModule;
   module->pfClientCommandHandler = ProcessOtlpClientCommand;
   return true;
}
