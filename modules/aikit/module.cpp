// The AI tools module's entry: the core loads it and calls OVM_Register,
// then the initialise entry, which hands the module's registrar to the AI
// assistant; the assistant runs it once its own functions are registered.
// The module keeps no state of its own.
#include "registration.h"

#include <ovcore-ai-functions.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

DEFINE_MODULE_METADATA("AIKIT", "Orvane")

namespace
{
bool InitializeModule(Config *)
{
   AddAIFunctionRegistrar(RegisterAIKitFunctions);
   return true;
}
} // namespace

MODULE_EXPORT bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"AIKIT", MAX_MODULE_NAME - 1);
   module->pfInitialize = InitializeModule;
   return true;
}
