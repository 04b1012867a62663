// The script functions that find active alarms: "FindAlarmById",
// "FindAlarmByKey" and "FindAlarmByKeyRegex", rows of the server's general
// function set. Each returns an Alarm object that owns a copy, or null; an
// alarm whose source object the script may not view the alarms of is not
// found.
#include "alarm-list.h"
#include "ovcore-events-alarm-script.h"
#include "ovcore-events-script-functions.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-script-env-functions.h"

#include <ovregex.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>

#include <memory>

// The copy is taken under the alarm list lock; the right is asked after it
// is released, so the object locks are never taken inside it.
static int AlarmOrNull(OVSL_Value **result, OVSL_VM *vm, std::unique_ptr<Alarm> copy)
{
   if ((copy == nullptr) || !MayActOnAlarm(vm, *copy, OBJECT_ACCESS_READ_ALARMS))
      *result = vm->createValue();
   else
      *result = CreateAlarmScriptObject(vm, copy.release());
   return 0;
}

static std::unique_ptr<Alarm> CopyOf(const Alarm *alarm)
{
   return (alarm != nullptr) ? std::make_unique<Alarm>(alarm, true) : nullptr;
}

int F_FindAlarmById(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   return AlarmOrNull(result, vm, std::unique_ptr<Alarm>(FindAlarmById(argv[0]->getValueAsUInt32())));
}

int F_FindAlarmByKey(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   std::unique_ptr<Alarm> copy;
   {
      AlarmListLock lock;
      copy = CopyOf(g_alarmList.findByKey(argv[0]->getValueAsCString()));
   }
   return AlarmOrNull(result, vm, std::move(copy));
}

int F_FindAlarmByKeyRegex(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   WideRegex pattern(argv[0]->getValueAsCString(), false);
   std::unique_ptr<Alarm> copy;
   if (pattern.isValid())
   {
      AlarmListLock lock;
      const Alarm *found = nullptr;
      g_alarmList.forEachKeyed(
          [&found, &pattern](const wchar_t *key, Alarm *alarm)
          {
             if (found == nullptr && pattern.matches(key))
                found = alarm;
          });
      copy = CopyOf(found);
   }
   return AlarmOrNull(result, vm, std::move(copy));
}
