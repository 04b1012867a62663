// The object model's view of the alarms: the severity its status
// calculation merges, and a deleted object's alarms going with its rows.
#include "ovcore-events.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-alarm-severity.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-row-cleaners.h"

static bool DeleteAlarmsOfDeletedObject(db_handle_t *hdb, const NetObj &object)
{
   if (!IsEventSource(object.getObjectClass()) || !ConfigReadBoolean(L"Alarms.DeleteAlarmsOfDeletedObject", true))
      return true;
   return DeleteObjectAlarms(object.getId(), hdb);
}

void RegisterEventObjectHooks()
{
   SetAlarmSeveritySource(GetMostCriticalAlarmSeverity);
   AddObjectRowCleaner(DeleteAlarmsOfDeletedObject);
}
