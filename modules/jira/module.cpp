// The Jira module's entry: the descriptor the server loads it by.
#include "jira-link.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>

DEFINE_MODULE_METADATA("JIRA", "Orvane")

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"JIRA", MAX_MODULE_NAME - 1);
   module->pfInitialize = InitJiraModule;
   return true;
}
