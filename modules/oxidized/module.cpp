// The Oxidized module's entry: its descriptor with the initialize entry and
// the device-backup interface.
#include "oxidized.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>

DEFINE_MODULE_METADATA("OXIDIZED", "Orvane")

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"OXIDIZED", MAX_MODULE_NAME - 1);
   module->pfInitialize = OxidizedModuleInit;
   module->deviceBackupInterface = &g_oxidizedInterface;
   return true;
}
