// The ntopng module's entry: the descriptor that gives the core the traffic
// connector table, and the shutdown that empties the connector's cache.
#include "ntopng.h"

#include <ovversion.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovlog.h>

#include <cwchar>

DEFINE_MODULE_METADATA("NTOPNG", "Tovik")

namespace
{
bool NtopngModuleInit(Config *)
{
   ovlog_debug_tag(NTOPNG_DEBUG_TAG, 2, L"ntopng traffic connector module version " ORVANE_VERSION_STRING L" loaded");
   return true;
}

void NtopngModuleShutdown()
{
   ClearNtopngCaches();
}
} // namespace

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"NTOPNG", MAX_MODULE_NAME - 1);
   module->pfInitialize = NtopngModuleInit;
   module->pfShutdown = NtopngModuleShutdown;
   module->trafficConnectorInterface = &g_ntopngConnector;
   return true;
}
