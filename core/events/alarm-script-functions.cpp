// The script functions that find active alarms: "FindAlarmById",
// "FindAlarmByKey" and "FindAlarmByKeyRegex", rows of the server's general
// function set. Each returns an Alarm object that owns a copy, or null.
#include "alarm-list.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-script-objects-alarm.h"

#include <ovregex.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>

static int AlarmOrNull(OVSL_Value **result, OVSL_VM *vm, const Alarm *alarm)
{
   *result = (alarm != nullptr) ? CreateAlarmScriptObject(vm, new Alarm(alarm, true)) : vm->createValue();
   return 0;
}

int F_FindAlarmById(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   Alarm *copy = FindAlarmById(argv[0]->getValueAsUInt32());
   *result = (copy != nullptr) ? CreateAlarmScriptObject(vm, copy) : vm->createValue();
   return 0;
}

int F_FindAlarmByKey(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   AlarmListLock lock;
   return AlarmOrNull(result, vm, g_alarmList.findByKey(argv[0]->getValueAsCString()));
}

int F_FindAlarmByKeyRegex(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   WideRegex pattern(argv[0]->getValueAsCString(), false);
   const Alarm *found = nullptr;
   AlarmListLock lock;
   if (pattern.isValid())
      g_alarmList.forEachKeyed(
          [&found, &pattern](const wchar_t *key, Alarm *alarm)
          {
             if (found == nullptr && pattern.matches(key))
                found = alarm;
          });
   return AlarmOrNull(result, vm, found);
}
