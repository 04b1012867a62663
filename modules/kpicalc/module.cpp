// The KPI computation module's entry: it registers the "kpicalc" provider
// when the server initialises it, and fails when the server refuses it.
#include "kpicalc-provider.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>
#include <memory>

DEFINE_MODULE_METADATA("KPICALC", "Orvane")

namespace
{
bool InitKpiCalcModule(Config *)
{
   return RegisterComputationProvider(std::make_shared<KpiCalcProvider>());
}
} // namespace

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"KPICALC", MAX_MODULE_NAME - 1);
   module->pfInitialize = InitKpiCalcModule;
   return true;
}
