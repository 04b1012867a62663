// The AI tools module's entry: the core loads it as "AIKIT", calls
// OVM_Register and then the initialise entry, which hands the assistant the
// system prompt file, the global functions and the skills, and logs that
// the module is ready. The core copies all of it, so the module keeps no
// state of its own and has nothing to shut down.
#include "registration.h"

#include <ovcore-ai.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovlog.h>
#include <ovversion.h>

#include <cwchar>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

DEFINE_MODULE_METADATA("AIKIT", "Tovik")

namespace
{
bool InitializeModule(Config *)
{
   AddAIAssistantPromptFromFile(L"overview.md");
   CreateAssistantFunctionList();
   RegisterAssistantSkills();
   ovlog_write_tag(OVLOG_INFO, L"ai.tools", L"AI assistant tools module version " ORVANE_VERSION_STRING L" initialized");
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
