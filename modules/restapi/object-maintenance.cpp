// Maintenance of an object asked for by web clients: entered or left now,
// at set times through one-time scheduler tasks, or on a recurring schedule
// with a duration.
#include "object-operations.h"
#include "object-requests.h"
#include "request-texts.h"
#include "request-timestamps.h"
#include "result-answers.h"

#include <ovcore-kernel-scheduler.h>
#include <ovcore-objects-access-rights.h>

#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <climits>

#define DEBUG_TAG L"restapi"

namespace
{
constexpr size_t MAX_MAINTENANCE_TEXT_LENGTH = 255;

// Access denied is the one scheduler code with a row of its own, answered 403 without a reason
// text; the other codes are left to AnswerResult.
const ResultAnswer s_schedulerAnswers[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403, nullptr},
};

int AnswerSchedulerFailure(Context *context, uint32_t rcc)
{
   return AnswerResult(context, s_schedulerAnswers, ANY_OPERATION, rcc);
}

// Creates one recurring task that enters maintenance and carries the duration as its parameter, so
// no leave task is added here. Nothing on the object itself changes, which is why this path stores
// nothing.
int ScheduleRecurringEntry(Context *context, json_t *request, NetObj &object, const String &comments)
{
   json_t *schedule = json_object_get(request, "schedule");
   if (!json_is_string(schedule) || (*json_string_value(schedule) == 0))
   {
      context->setErrorResponse("Invalid schedule format");
      return 400;
   }
   int64_t duration = GetJsonInteger(request, "duration");
   // The upper bound keeps the narrowing cast below lossless: 2147483647 passes, 2147483648 is
   // answered 400, and so are 0 and negative values.
   if ((duration < 1) || (duration > INT32_MAX))
   {
      context->setErrorResponse("Valid maintenance duration in minutes is required for recurring maintenance schedule");
      return 400;
   }
   String cron = GetJsonText(request, "schedule", String(), MAX_MAINTENANCE_TEXT_LENGTH);
   // The scheduler takes task parameters as text, so 90 minutes travels as "90".
   String minutes = String::toString(static_cast<int32_t>(duration));
   uint32_t rcc = AddRecurrentScheduledTask(L"Maintenance.Enter", cron.cstr(), minutes.cstr(), nullptr, context->getUserId(), object.getId(),
                                            context->getSystemAccessRights(), comments.cstr(), nullptr, false);
   if (rcc != RCC_SUCCESS)
      return AnswerSchedulerFailure(context, rcc);
   context->writeAuditLog(L"SYSCFG", true, object.getId(), L"Recurring maintenance for object %ls scheduled at \"%ls\" for %u minutes",
                          object.getName(), cron.cstr(), static_cast<uint32_t>(duration));
   return 204;
}

// The state is changed and audited before the save, so a 503 means that the object already has the
// new state in memory but storing it failed.
int ChangeMaintenanceNow(Context *context, const std::shared_ptr<NetObj> &object, bool enter, const String &comments)
{
   if (enter)
      object->enterMaintenanceMode(context->getUserId(), comments.cstr());
   else
      object->leaveMaintenanceMode(context->getUserId());
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"Object %ls %ls to maintenance state", object->getName(),
                          enter ? L"entered" : L"left");
   return StoreObjectTreeChange(context, object) ? 204 : 503;
}

// Absent leaves the time 0; present but unreadable fails.
bool ReadMaintenanceTime(json_t *request, const char *member, int64_t *timestamp)
{
   *timestamp = 0;
   json_t *value = json_object_get(request, member);
   if (value == nullptr)
      return true;
   // A given time of 0 is refused because callers read 0 as "not given"; letting it through would
   // silently turn a bad value into an absent one.
   return ReadJsonTimestamp(value, timestamp) && (*timestamp != 0);
}

// Both kinds of timed task run under the requesting user's id and system rights. The taskId may be
// null when the caller has no need to delete the task later.
uint32_t AddMaintenanceTask(Context *context, const wchar_t *handlerId, int64_t when, NetObj &object, const String &comments,
                            uint64_t *taskId)
{
   return AddOneTimeScheduledTask(handlerId, static_cast<time_t>(when), L"", nullptr, context->getUserId(), object.getId(),
                                  context->getSystemAccessRights(), comments.cstr(), nullptr, false, taskId);
}

void AuditScheduledChange(Context *context, NetObj &object, const wchar_t *format, int64_t when)
{
   wchar_t text[TIMESTAMP_TEXT_SIZE];
   context->writeAuditLog(L"SYSCFG", true, object.getId(), format, object.getName(), FormatTimestamp(static_cast<time_t>(when), text));
}

// Works in three stages: check both times, create the tasks, then change the object and write the
// audit records. Any refusal in the first two stages therefore leaves the object's state untouched
// and no record of a scheduled change.
int ScheduleTimedChange(Context *context, json_t *request, const std::shared_ptr<NetObj> &changed, const String &comments)
{
   NetObj &object = *changed;
   int64_t startTime, endTime;
   if (!ReadMaintenanceTime(request, "startTime", &startTime))
   {
      context->setErrorResponse("Invalid startTime format");
      return 400;
   }
   if (!ReadMaintenanceTime(request, "endTime", &endTime))
   {
      context->setErrorResponse("Invalid endTime format");
      return 400;
   }
   // Compared only when both are given. Equal times are refused too: start 1000 with end 1000
   // gives 400, start 1000 with end 1001 passes.
   if ((startTime != 0) && (endTime != 0) && (startTime >= endTime))
   {
      context->setErrorResponse("endTime must be after startTime");
      return 400;
   }

   // Stays 0 when no entry task is created, which tells the rollback below that there is nothing
   // to delete.
   uint64_t entryTaskId = 0;
   if (startTime != 0)
   {
      uint32_t rcc = AddMaintenanceTask(context, L"Maintenance.Enter", startTime, object, comments, &entryTaskId);
      if (rcc != RCC_SUCCESS)
         return AnswerSchedulerFailure(context, rcc);
   }
   if (endTime != 0)
   {
      // No identifier is asked for, since this is the last step that can fail in the scheduler and
      // the exit task never has to be taken back.
      uint32_t rcc = AddMaintenanceTask(context, L"Maintenance.Leave", endTime, object, comments, nullptr);
      if (rcc != RCC_SUCCESS)
      {
         // An entry without its exit would keep the object in maintenance
         // for good, after the client was told the request failed.
         if (entryTaskId != 0)
            DeleteScheduledTask(entryTaskId, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr);
         return AnswerSchedulerFailure(context, rcc);
      }
   }

   // With only an endTime, "maintenance": true enters now and leaves at that time. A startTime
   // overrides the flag, because the entry is then the scheduled task's work.
   bool enterNow = (startTime == 0) && GetJsonBoolean(request, "maintenance");
   if (enterNow)
   {
      object.enterMaintenanceMode(context->getUserId(), comments.cstr());
      context->writeAuditLog(L"OBJECTS", true, object.getId(), L"Object %ls entered maintenance state", object.getName());
   }
   if (startTime != 0)
      AuditScheduledChange(context, object, L"Maintenance entry for object %ls scheduled at %ls", startTime);
   if (endTime != 0)
      AuditScheduledChange(context, object, L"Maintenance exit for object %ls scheduled at %ls", endTime);
   // Tasks alone do not alter the object, so the save is skipped and 204 returned unless
   // maintenance was entered just now.
   return (!enterNow || StoreObjectTreeChange(context, changed)) ? 204 : 503;
}
} // namespace

// Picks one of three modes by which members are present: "schedule" wins over the times, and the
// times win over an immediate change. A request with both "schedule" and "startTime" is handled as
// recurring and its startTime is ignored.
int H_ObjectSetMaintenance(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_MAINTENANCE, OBJECT_ACCESS_MAINTENANCE, &status);
   if (object == nullptr)
      return status;
   if (!object->isMaintenanceApplicable())
   {
      context->setErrorResponse("Incompatible operation");
      return 400;
   }
   json_t *request = RequireRequestDocument(context, "H_ObjectSetMaintenance");
   if (request == nullptr)
      return 400;
   String comments = GetJsonText(request, "comments", String(), MAX_MAINTENANCE_TEXT_LENGTH);
   // Presence is tested, not type: a JSON null or a number still selects the recurring mode and is
   // answered 400 there, instead of falling through to an immediate change.
   if (json_object_get(request, "schedule") != nullptr)
      return ScheduleRecurringEntry(context, request, *object, comments);
   // For the same reason "startTime": 0 goes to the timed mode and is refused. Without either
   // time, the "maintenance" flag alone decides between entering and leaving.
   if ((json_object_get(request, "startTime") == nullptr) && (json_object_get(request, "endTime") == nullptr))
      return ChangeMaintenanceNow(context, object, GetJsonBoolean(request, "maintenance"), comments);
   return ScheduleTimedChange(context, request, object, comments);
}
