// The active alarms as web clients see them: the list, one alarm, the
// events that formed it and the operator's state changes; and the lookup
// and result table that every alarm handler shares.
#include "alarms.h"
#include "object-forms.h"
#include "result-answers.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-users.h>

#include <ovjson.h>
#include <ovrcc.h>

#include <cstddef>
#include <functional>

namespace
{
// Missing items are answered alike whichever step found them gone: another
// session may delete a category, alarm or comment between the lookup and
// the operation.
const ResultAnswer s_alarmResultAnswers[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403, nullptr},
    {RCC_INVALID_OBJECT_ID, ANY_OPERATION, 404, nullptr},
    {RCC_INVALID_ALARM_ID, ANY_OPERATION, 404, nullptr},
    {RCC_INVALID_ALARM_NOTE_ID, ANY_OPERATION, 404, nullptr},
    {RCC_ALARM_OPEN_IN_HELPDESK, ANY_OPERATION, 409, "Alarm is open in helpdesk system"},
    {RCC_ALARM_NOT_OUTSTANDING, ANY_OPERATION, 409, "Alarm is not outstanding"},
    {RCC_CATEGORY_NAME_EMPTY, ANY_OPERATION, 400, "Alarm category name cannot be empty"},
};

// Takes the source from the caller, which has already looked it up for the access check. It must
// be the alarm's own source object, as "source" comes from the alarm and "sourceName" from the
// object.
json_t *AlarmListElement(const Alarm &alarm, const NetObj &source, bool includeObjectDetails)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(alarm.getAlarmId()));
   json_object_set_new(json, "severity", json_integer(alarm.getCurrentSeverity()));
   json_object_set_new(json, "state", json_integer(alarm.getStateCode()));
   json_object_set_new(json, "source", json_integer(alarm.getSourceObject()));
   json_object_set_new(json, "sourceName", json_string_w(source.getName()));
   json_object_set_new(json, "zoneUIN", json_integer(alarm.getZoneUIN()));
   json_object_set_new(json, "message", json_string_w(alarm.getMessage().cstr()));
   json_object_set_new(json, "repeatCount", json_integer(alarm.getRepeatCount()));
   json_object_set_new(json, "commentCount", json_integer(alarm.getCommentCount()));
   json_object_set_new(json, "helpdeskReference", json_string_w(alarm.getHelpDeskRef().cstr()));
   json_object_set_new(json, "creationTime", json_timestamp_or_null(alarm.getCreationTime()));
   json_object_set_new(json, "lastChangeTime", json_timestamp_or_null(alarm.getLastChangeTime()));
   json_object_set_new(json, "ackByUserName", AlarmUserNameToJson(alarm.getAckByUser()));
   json_object_set_new(json, "resolvedByUserName", AlarmUserNameToJson(alarm.getResolvedByUser()));
   json_object_set_new(json, "categories", alarm.categoryListToJson());
   // Adds the object summary on request only; "source" and "sourceName" are present in either
   // case.
   if (includeObjectDetails)
      json_object_set_new(json, "sourceObject", ObjectSummaryToJson(source));
   return json;
}

// Common path of acknowledge, resolve and terminate: check access, run the change by identifier,
// translate the result. The alarm fetched here is a copy that serves the check alone. If another
// session ends the alarm in between, the change may report RCC_INVALID_ALARM_ID, which the table
// turns into 404.
int AnswerStateChange(Context *context, uint64_t requiredRight, const std::function<uint32_t(uint32_t alarmId)> &change)
{
   int status;
   RequestedAlarm requested = GetAlarmFromRequest(context, requiredRight, &status);
   if (requested.alarm == nullptr)
      return status;
   uint32_t rcc = change(requested.alarm->getAlarmId());
   return (rcc == RCC_SUCCESS) ? 204 : AnswerAlarmResult(context, rcc, "Internal error");
}
} // namespace

// Callers test only the alarm pointer, so each failing path must leave it null and set the status.
// The checks run from identifier to alarm to access, which decides the status when several would
// fail.
RequestedAlarm GetAlarmFromRequest(Context *context, uint64_t requiredRight, int *status)
{
   RequestedAlarm requested;
   uint32_t alarmId = context->getPlaceholderValueAsUInt32(L"alarm-id", 0);
   if (alarmId == 0)
   {
      *status = 400;
      return requested;
   }
   // The found copy now belongs to the result and is freed with it.
   requested.alarm.reset(FindAlarmById(alarmId));
   if (requested.alarm == nullptr)
   {
      *status = 404;
      return requested;
   }
   requested.source = FindObjectById(requested.alarm->getSourceObject());
   // The order matters: the null test on the source guards the rights check on it. Category access
   // is asked last and must hold in addition to the object right.
   if ((requested.source == nullptr) || !requested.source->checkAccessRights(context->getUserId(), requiredRight) ||
       !requested.alarm->checkCategoryAccess(context))
   {
      // The alarm was already found, so without this reset the callers would take the refused
      // request for a granted one.
      requested.alarm.reset();
      requested.source.reset();
      *status = 403;
      return requested;
   }
   *status = 200;
   return requested;
}

int AnswerAlarmResult(Context *context, uint32_t rcc, const char *fallbackReason)
{
   // ANY_OPERATION fits here because no row of the table is limited to a certain operation.
   return AnswerResult(context, s_alarmResultAnswers, ANY_OPERATION, rcc, fallbackReason);
}

// The read function gets the alarm only after the access check and hands over a new document. It
// must return null for a failure only: an empty result has to be an empty array or object, or it
// would be answered as 500.
int AnswerAlarmDocument(Context *context, const std::function<json_t *(const Alarm &)> &read)
{
   int status;
   RequestedAlarm requested = GetAlarmFromRequest(context, OBJECT_ACCESS_READ_ALARMS, &status);
   if (requested.alarm == nullptr)
      return status;
   json_t *document = read(*requested.alarm);
   if (document == nullptr)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   return AnswerWithDocument(context, document, 200);
}

json_t *AlarmUserNameToJson(uint32_t userId)
{
   // Tested before the lookup, so an alarm nobody has acknowledged shows "" as ackByUserName and
   // no name is resolved for it.
   if (userId == ALARM_NO_USER)
      return json_string("");
   wchar_t name[64];
   return json_string_w(ResolveUserId(userId, name, true));
}

int H_AlarmList(Context *context)
{
   // Both parameters are optional: without them the root object is 0 and the object summaries are
   // left out.
   uint32_t rootObject = context->getQueryParameterAsUInt32("rootObject", 0);
   bool includeObjectDetails = context->getQueryParameterAsBoolean("includeObjectDetails", false);
   uint32_t userId = context->getUserId();
   json_t *answer = json_array();
   for (const std::unique_ptr<Alarm> &alarm : GetAlarms(rootObject, true))
   {
      std::shared_ptr<NetObj> source = FindObjectById(alarm->getSourceObject());
      // Applies the same three conditions as GetAlarmFromRequest, but an alarm that fails one is
      // left out silently. A user who may see none of them gets an empty array with 200, not 403.
      // The null test must stay first, as the other parts use the source.
      if ((source != nullptr) && source->checkAccessRights(userId, OBJECT_ACCESS_READ_ALARMS) && alarm->checkCategoryAccess(context))
         json_array_append_new(answer, AlarmListElement(*alarm, *source, includeObjectDetails));
   }
   return AnswerWithDocument(context, answer, 200);
}

int H_AlarmDetails(Context *context)
{
   return AnswerAlarmDocument(context, [](const Alarm &alarm) { return alarm.toJson(); });
}

int H_AlarmEvents(Context *context)
{
   // This system right is needed on top of the read access to the alarm. It is checked first, so a
   // user without it gets 403 even for an alarm that does not exist.
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_VIEW_EVENT_LOG))
      return 403;
   return AnswerAlarmDocument(context, [](const Alarm &alarm) { return GetAlarmEventsAsJson(alarm.getAlarmId()); });
}

// Neither sticky nor timed, so a later event with the alarm's key makes it
// outstanding again.
int H_AlarmAcknowledge(Context *context)
{
   return AnswerStateChange(context, OBJECT_ACCESS_UPDATE_ALARMS,
                            [context](uint32_t alarmId) { return AckAlarmById(alarmId, context, false, 0, true); });
}

int H_AlarmResolve(Context *context)
{
   // Calls the same core function as H_AlarmTerminate; the third argument, false here and true
   // there, tells the two apart.
   return AnswerStateChange(context, OBJECT_ACCESS_UPDATE_ALARMS,
                            [context](uint32_t alarmId) { return ResolveAlarmById(alarmId, context, false, true); });
}

int H_AlarmTerminate(Context *context)
{
   // Terminating requires a right of its own, so a user who may acknowledge and resolve an alarm
   // can still get 403 here.
   return AnswerStateChange(context, OBJECT_ACCESS_TERM_ALARMS,
                            [context](uint32_t alarmId) { return ResolveAlarmById(alarmId, context, true, true); });
}
