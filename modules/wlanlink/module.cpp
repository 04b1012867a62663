// The wireless controller bridge module's entry: the descriptor the server
// loads it by, offering the vendor bridges by name.
#include "wlanlink.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>

DEFINE_MODULE_METADATA("WLANLINK", "Orvane")

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"WLANLINK", MAX_MODULE_NAME - 1);
   module->pfGetWLCBridgeInterface = GetWirelessControllerBridge;
   module->pfShutdown = ShutdownBridges;
   return true;
}
