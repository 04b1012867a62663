// Incidents as web clients read them: the list, one incident and its
// activity log; and the lookup, the alarm check and the result table that
// every incident handler shares.
#include "incidents.h"
#include "result-answers.h"

#include <ovcore-events-alarms.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>

#include <ovrcc.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
// Each row applies to any operation, so the answer depends on the result code alone. Rows with a
// null text give just the status; a new incident result needs its row here to get a status of its
// own.
const ResultAnswer s_incidentResultAnswers[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403, nullptr},
    {RCC_INVALID_INCIDENT_ID, ANY_OPERATION, 404, nullptr},
    {RCC_INCIDENT_CLOSED, ANY_OPERATION, 409, "Incident is closed"},
    {RCC_ALARM_ALREADY_IN_INCIDENT, ANY_OPERATION, 409, "Alarm is already linked to another incident"},
    {RCC_INVALID_INCIDENT_STATE, ANY_OPERATION, 400, "Invalid incident state"},
    {RCC_INCIDENT_COMMENT_REQUIRED, ANY_OPERATION, 400, "Comment is required for this state change"},
};

// A comma-separated list of states 0 to 4; false for an empty item, a
// trailing comma or anything else.
bool ParseStateFilter(const char *text, IntegerArray<int> *states)
{
   const char *next = text;
   while (true)
   {
      // The digit test comes first because strtol would also take leading blanks and signs, such
      // as +1. It also catches an empty item and a trailing comma, where the next character is a
      // comma or the terminator.
      if ((*next < '0') || (*next > '9'))
         return false;
      // strtol sets errno on overflow but does not clear it on success, so an older error would
      // otherwise refuse a good number.
      errno = 0;
      char *end;
      long state = strtol(next, &end, 10);
      if ((errno != 0) || (state < INCIDENT_STATE_OPEN) || (state > INCIDENT_STATE_CLOSED))
         return false;
      // For 1,3 the first pass adds 1 and stops at the comma, the second adds 3 and ends at the
      // terminator. Repeated states are added again, and items read before a bad one stay in the
      // list, so callers must drop it on false.
      states->add(static_cast<int>(state));
      if (*end == 0)
         return true;
      if (*end != ',')
         return false;
      next = end + 1;
   }
}

// A present time parameter that reads as no time is refused.
bool ReadTimeParameter(Context *context, const char *name, int64_t *time)
{
   *time = context->getQueryParameterAsTime(name, 0);
   // Zero is both the value for an absent parameter and the sign of a failed reading; asking
   // whether the parameter is present tells the two apart.
   if ((context->getQueryParameter(name) == nullptr) || (*time != 0))
      return true;
   char reason[64];
   snprintf(reason, sizeof(reason), "Invalid value for \"%s\" parameter", name);
   context->setErrorResponse(reason);
   return false;
}
} // namespace

// Returns the incident with status 200, or null with the status to answer: 400 for a bad ID, 404
// for no such incident, 403 for a missing right. Closed incidents are returned too; handlers that
// change one test the state themselves.
std::shared_ptr<Incident> GetIncidentFromRequest(Context *context, uint64_t requiredRight, int *status)
{
   uint32_t incidentId = context->getPlaceholderValueAsUInt32(L"incident-id", 0);
   if (incidentId == 0)
   {
      *status = 400;
      return nullptr;
   }
   std::shared_ptr<Incident> incident = LoadIncidentById(incidentId);
   if (incident == nullptr)
   {
      *status = 404;
      return nullptr;
   }
   std::shared_ptr<NetObj> source = FindObjectById(incident->getSourceObjectId());
   // Rights on an incident are those on its source object. If that object is no longer found,
   // there is nothing to check them against and access is denied.
   if ((source == nullptr) || !source->checkAccessRights(context->getUserId(), requiredRight))
   {
      context->writeAuditLog(L"OBJECTS", false, incident->getSourceObjectId(), L"Access denied on incident [%u] via REST API", incidentId);
      *status = 403;
      return nullptr;
   }
   *status = 200;
   return incident;
}

int CheckAlarmAccessForIncident(Context *context, uint32_t alarmId)
{
   // The alarm found belongs to this function, and the unique_ptr releases it on each return.
   std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
   if (alarm == nullptr)
   {
      context->setErrorResponse("Alarm not found");
      return 404;
   }
   std::shared_ptr<NetObj> source = FindObjectById(alarm->getSourceObject());
   // Three conditions must hold: the source object exists, the user may read its alarms, and the
   // alarm's category is open to the user. The object is tested first because the next test calls
   // it.
   if ((source == nullptr) || !source->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ_ALARMS) ||
       !alarm->checkCategoryAccess(context))
   {
      context->writeAuditLog(L"OBJECTS", false, alarm->getSourceObject(), L"Access denied on attaching alarm [%u] to incident via REST API",
                             alarmId);
      return 403;
   }
   return 0;
}

int AnswerIncidentResult(Context *context, uint32_t rcc)
{
   return AnswerResult(context, s_incidentResultAnswers, ANY_OPERATION, rcc, "Database failure");
}

int WriteIncidentResponse(Context *context, const Incident &incident, int status)
{
   json_t *answer = incident.toJson(true);
   context->setJsonResponse(answer);
   // The reference is released here, after the response is set; the handlers that use
   // AnswerWithDocument leave their document to that call.
   json_decref(answer);
   return status;
}

int H_IncidentList(Context *context)
{
   uint32_t objectId = context->getQueryParameterAsUInt32("objectId", 0);
   IntegerArray<int> states;
   const char *stateFilter = context->getQueryParameter("state");
   // An empty state parameter counts as an absent one: the list stays empty and no error is given.
   if ((stateFilter != nullptr) && (*stateFilter != 0) && !ParseStateFilter(stateFilter, &states))
   {
      context->setErrorResponse("Invalid value for \"state\" parameter");
      return 400;
   }
   int64_t timeFrom, timeTo;
   // Reading stops at the first bad parameter, so its error text is the one answered.
   if (!ReadTimeParameter(context, "from", &timeFrom) || !ReadTimeParameter(context, "to", &timeTo))
      return 400;
   int32_t limit = context->getQueryParameterAsInt32("limit", 0);
   // No right is checked in this handler; the user's ID goes along with the filters. Absent
   // filters are passed as 0 or as an empty list.
   json_t *answer = GetIncidentSummariesAsJson(context->getUserId(), objectId, &states, timeFrom, timeTo, limit);
   return AnswerWithDocument(context, answer, 200);
}

int H_IncidentDetails(Context *context)
{
   int status;
   std::shared_ptr<Incident> incident = GetIncidentFromRequest(context, OBJECT_ACCESS_READ, &status);
   return (incident != nullptr) ? WriteIncidentResponse(context, *incident, 200) : status;
}

int H_IncidentActivity(Context *context)
{
   int status;
   // The right to read the source object is enough here, and a closed incident's log can still be
   // read.
   std::shared_ptr<Incident> incident = GetIncidentFromRequest(context, OBJECT_ACCESS_READ, &status);
   if (incident == nullptr)
      return status;
   json_t *answer = GetIncidentActivityAsJson(incident->getId());
   return AnswerWithDocument(context, answer, 200);
}
