// The LEEF module's entry: the descriptor the server loads it by.
#include "leef.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>

// The metadata stands apart from the descriptor that OVM_Register fills with the module's hooks;
// both carry the name LEEF.
DEFINE_MODULE_METADATA("LEEF", "Tovik")

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"LEEF", MAX_MODULE_NAME - 1);
   module->pfInitialize = InitLeefModule;
   // Records queued before this hook runs wait in the queue until the sender it starts takes them.
   module->pfServerStarted = StartLeefSender;
   module->pfShutdown = ShutdownLeefModule;
   module->pfProcessAgentCustomMessage = ProcessLeefAgentMessage;
   module->pfOnAuditRecord = OnLeefAuditRecord;
   return true;
}
