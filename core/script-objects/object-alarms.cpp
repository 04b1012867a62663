// The installed source of the alarms that scripts read of an object.
#include "ovcore-script-objects-object-alarms.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

static ObjectAlarmScriptSource s_source = {nullptr, nullptr};

void SetObjectAlarmScriptSource(const ObjectAlarmScriptSource &source)
{
   s_source = source;
}

OVSL_Value *GetObjectAlarmsForOVSL(OVSL_VM *vm, uint32_t objectId)
{
   return (s_source.alarms != nullptr) ? s_source.alarms(vm, objectId) : vm->createValue(new OVSL_Array(vm));
}

void AddObjectAlarmCounts(uint32_t objectId, uint32_t sums[5])
{
   if (s_source.addCounts != nullptr)
      s_source.addCounts(objectId, sums);
}
