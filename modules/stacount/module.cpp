// The wireless client counter's entry: the descriptor the server loads it by.
#include "stacount.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>

DEFINE_MODULE_METADATA("STACOUNT", "Orvane")

extern "C" __attribute__((visibility("default"))) bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"STACOUNT", MAX_MODULE_NAME - 1);
   module->pfInitialize = LoadStationData;
   module->pfServerStarted = ScheduleStationTasks;
   module->pfShutdown = SaveStationData;
   module->pfTopologyPollHook = ProcessWirelessNode;
   module->pfGetInternalMetric = GetStationCountMetric;
   return true;
}
