// The work on incidents from web clients: opening one, and changing its
// title, state and assignment, commenting it and linking or unlinking
// alarms. A closed incident is refused before its request is even read.
#include "incidents.h"
#include "object-reads.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-users.h>

#include <ovjson.h>
#include <ovrcc.h>

namespace
{
// The incident to change and, when the handler reads one, the request
// document; empty with the status to answer otherwise.
struct IncidentChange
{
   // Set last, after the other checks have passed, so handlers test this one field to learn
   // whether they may go on.
   std::shared_ptr<Incident> incident;
   // Stays null for a handler that reads no document, such as H_IncidentUnlinkAlarm; null is a
   // failure only where a document was asked for.
   json_t *request = nullptr;
};

// Runs the checks in a fixed order: incident ID, existence, right to manage incidents, closed
// state, request document. The first that fails decides the status, so a user without the right
// gets 403 and does not learn here that the incident is closed.
IncidentChange GetIncidentChange(Context *context, const char *handlerName, bool readsRequest, int *status)
{
   IncidentChange change;
   // Held in a local variable until the end; putting it into the result at once would make a
   // closed incident look changeable to the callers. On failure the lookup has already set the
   // status.
   std::shared_ptr<Incident> incident = GetIncidentFromRequest(context, OBJECT_ACCESS_MANAGE_INCIDENTS, status);
   if (incident == nullptr)
      return change;
   // This check spares the work of reading a request that cannot succeed. If the change itself
   // reports RCC_INCIDENT_CLOSED, the result table gives the same 409 and text.
   if (incident->getState() == INCIDENT_STATE_CLOSED)
   {
      context->setErrorResponse("Incident is closed");
      *status = 409;
      return change;
   }
   if (readsRequest)
   {
      change.request = RequireRequestDocument(context, handlerName);
      if (change.request == nullptr)
      {
         *status = 400;
         return change;
      }
   }
   change.incident = std::move(incident);
   return change;
}

// A JSON string of at least one character; empty otherwise.
String NonEmptyText(json_t *request, const char *field)
{
   json_t *value = json_object_get(request, field);
   // Text of another type, a missing field and \"\" all come out as an empty string, so callers
   // need a single isEmpty() test. Blanks are not trimmed: a title of one space passes.
   return (json_is_string(value) && (json_string_length(value) > 0)) ? json_text_or_empty(value) : String();
}

// The given status is used on success alone, 201 for an added comment and 200 for the other
// changes; a failed change takes its status from the table in AnswerIncidentResult.
int AnswerIncidentChange(Context *context, const Incident &incident, uint32_t rcc, int status)
{
   return (rcc == RCC_SUCCESS) ? WriteIncidentResponse(context, incident, status) : AnswerIncidentResult(context, rcc);
}

bool IsKnownUserOrGroup(uint32_t id)
{
   wchar_t name[64];
   // An ID counts as known when its resolved name is not empty; the name itself is dropped.
   return ResolveUserId(id, name, false)[0] != 0;
}

void SetLocationHeader(Context *context, uint32_t incidentId)
{
   // The path takes 14 characters and the largest ID 10 digits, 25 with the terminator, so 64
   // leaves room. Incident 17 gives /v1/incidents/17.
   wchar_t location[64];
   swprintf(location, 64, L"/v1/incidents/%u", incidentId);
   context->setResponseHeader(L"Location", location);
}
} // namespace

// There is no incident to look up yet, so this handler does not use GetIncidentChange and checks
// the right to manage incidents on the source object instead.
int H_IncidentCreate(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_IncidentCreate");
   if (request == nullptr)
      return 400;
   // A source object is required, and 0 stands for a field that gives none.
   auto sourceObjectId = static_cast<uint32_t>(GetJsonInteger(request, "sourceObjectId"));
   if (sourceObjectId == 0)
   {
      context->setErrorResponse("Missing or invalid sourceObjectId field");
      return 400;
   }
   std::shared_ptr<NetObj> source = FindObjectById(sourceObjectId);
   if (source == nullptr)
   {
      context->setErrorResponse("Source object not found");
      return 404;
   }
   // Rights are checked before the title and the alarm, so a user without them gets 403 whatever
   // else the request holds. The refusal is logged as a failed action on the object.
   if (!source->checkAccessRights(context->getUserId(), OBJECT_ACCESS_MANAGE_INCIDENTS))
   {
      context->writeAuditLog(L"OBJECTS", false, sourceObjectId, L"Access denied on creating incident via REST API");
      return 403;
   }
   String title = NonEmptyText(request, "title");
   if (title.isEmpty())
   {
      context->setErrorResponse("Incident title cannot be empty");
      return 400;
   }
   auto sourceAlarmId = static_cast<uint32_t>(GetJsonInteger(request, "sourceAlarmId"));
   // The alarm is optional: 0 skips the check and is passed on to CreateIncident as no alarm. A
   // given alarm must pass the same check as one linked later.
   if (sourceAlarmId != 0)
   {
      int status = CheckAlarmAccessForIncident(context, sourceAlarmId);
      if (status != 0)
         return status;
   }
   String initialComment = json_object_get_text(request, "initialComment");
   uint32_t incidentId = 0;
   uint32_t rcc = CreateIncident(sourceObjectId, title, initialComment, sourceAlarmId, context->getUserId(), &incidentId);
   if (rcc != RCC_SUCCESS)
      return AnswerIncidentResult(context, rcc);
   context->writeAuditLog(L"OBJECTS", true, sourceObjectId, L"Incident [%u] created via REST API", incidentId);
   SetLocationHeader(context, incidentId);
   std::shared_ptr<Incident> incident = LoadIncidentById(incidentId);
   // The incident exists by now, so a failed load still answers 201, without a body; the client
   // can find the incident through the Location header set above.
   return (incident != nullptr) ? WriteIncidentResponse(context, *incident, 201) : 201;
}

int H_IncidentUpdate(Context *context)
{
   int status;
   IncidentChange change = GetIncidentChange(context, "H_IncidentUpdate", true, &status);
   // The status is valid here because GetIncidentChange sets it on each path that leaves the
   // incident empty.
   if (change.incident == nullptr)
      return status;
   String title = NonEmptyText(change.request, "title");
   if (title.isEmpty())
   {
      context->setErrorResponse("Incident title cannot be empty");
      return 400;
   }
   uint32_t incidentId = change.incident->getId();
   uint32_t rcc = UpdateIncident(incidentId, title, context->getUserId());
   // Successful changes alone are logged here; a failed one goes straight to the answer with its
   // result code.
   if (rcc == RCC_SUCCESS)
      context->writeAuditLog(L"OBJECTS", true, change.incident->getSourceObjectId(), L"Incident [%u] updated via REST API", incidentId);
   return AnswerIncidentChange(context, *change.incident, rcc, 200);
}

int H_IncidentChangeState(Context *context)
{
   int status;
   IncidentChange change = GetIncidentChange(context, "H_IncidentChangeState", true, &status);
   if (change.incident == nullptr)
      return status;
   json_t *state = json_object_get(change.request, "state");
   if (!json_is_integer(state))
   {
      context->setErrorResponse("Missing or invalid state field");
      return 400;
   }
   // A value past the states, however large, reaches the manager as one it refuses.
   json_int_t requested = json_integer_value(state);
   // The range is tested on the wide JSON integer, before the cast. Cast first, 4294967297 would
   // usually become 1 and pass for a real state; here it becomes -1.
   int newState = ((requested >= INCIDENT_STATE_OPEN) && (requested <= INCIDENT_STATE_CLOSED)) ? static_cast<int>(requested) : -1;
   json_t *comment = json_object_get(change.request, "comment");
   // Kept in a variable of its own because the pointer passed to ChangeIncidentState points into
   // it and must stay valid during the call.
   String commentText = json_text_or_empty(comment);
   uint32_t incidentId = change.incident->getId();
   // A missing comment, or one that is not a string, is passed as null, while an empty string is
   // passed as empty text. Whether a comment is needed is decided by the call, which reports
   // RCC_INCIDENT_COMMENT_REQUIRED.
   uint32_t rcc = ChangeIncidentState(incidentId, newState, context->getUserId(), json_is_string(comment) ? commentText.cstr() : nullptr);
   if (rcc == RCC_SUCCESS)
      context->writeAuditLog(L"OBJECTS", true, change.incident->getSourceObjectId(), L"Incident [%u] state changed to \"%ls\" via REST API",
                             incidentId, GetIncidentStateName(newState));
   return AnswerIncidentChange(context, *change.incident, rcc, 200);
}

int H_IncidentAssign(Context *context)
{
   int status;
   IncidentChange change = GetIncidentChange(context, "H_IncidentAssign", true, &status);
   if (change.incident == nullptr)
      return status;
   json_t *user = json_object_get(change.request, "userId");
   if (!json_is_integer(user))
   {
      context->setErrorResponse("Missing or invalid userId field");
      return 400;
   }
   json_int_t requested = json_integer_value(user);
   // The range test must come before the cast: 4294967296 would turn into 0 and clear the
   // assignment instead of being refused. Zero itself skips the lookup because it names no user.
   if ((requested < 0) || (requested > UINT32_MAX) || ((requested != 0) && !IsKnownUserOrGroup(static_cast<uint32_t>(requested))))
   {
      context->setErrorResponse("Invalid user ID");
      return 400;
   }
   auto userId = static_cast<uint32_t>(requested);
   uint32_t incidentId = change.incident->getId();
   uint32_t sourceObjectId = change.incident->getSourceObjectId();
   uint32_t rcc = AssignIncident(incidentId, userId, context->getUserId());
   // Clearing has its own log text, since user 0 has no name to resolve.
   if ((rcc == RCC_SUCCESS) && (userId == 0))
   {
      context->writeAuditLog(L"OBJECTS", true, sourceObjectId, L"Assignment cleared on incident [%u] via REST API", incidentId);
   }
   else if (rcc == RCC_SUCCESS)
   {
      wchar_t name[64];
      context->writeAuditLog(L"OBJECTS", true, sourceObjectId, L"Incident [%u] assigned to user %ls [%u] via REST API", incidentId,
                             ResolveUserId(userId, name, true), userId);
   }
   return AnswerIncidentChange(context, *change.incident, rcc, 200);
}

int H_IncidentCommentAdd(Context *context)
{
   int status;
   IncidentChange change = GetIncidentChange(context, "H_IncidentCommentAdd", true, &status);
   if (change.incident == nullptr)
      return status;
   // Checked before the call, so an empty comment is refused with a text of its own and does not
   // reach AddIncidentComment.
   String text = NonEmptyText(change.request, "text");
   if (text.isEmpty())
   {
      context->setErrorResponse("Comment text cannot be empty");
      return 400;
   }
   uint32_t incidentId = change.incident->getId();
   uint32_t rcc = AddIncidentComment(incidentId, text, context->getUserId(), nullptr, false);
   if (rcc == RCC_SUCCESS)
      context->writeAuditLog(L"OBJECTS", true, change.incident->getSourceObjectId(), L"Comment added to incident [%u] via REST API",
                             incidentId);
   // Answers 201 for the new comment, but the body is the whole incident, as with the other
   // changes.
   return AnswerIncidentChange(context, *change.incident, rcc, 201);
}

int H_IncidentLinkAlarm(Context *context)
{
   int status;
   IncidentChange change = GetIncidentChange(context, "H_IncidentLinkAlarm", true, &status);
   if (change.incident == nullptr)
      return status;
   auto alarmId = static_cast<uint32_t>(GetJsonInteger(change.request, "alarmId"));
   if (alarmId == 0)
   {
      context->setErrorResponse("Missing or invalid alarmId field");
      return 400;
   }
   // Here 0 means go on, and another value is the status to return. The right to manage the
   // incident is not enough: the user must also be allowed to read the alarm.
   status = CheckAlarmAccessForIncident(context, alarmId);
   if (status != 0)
      return status;
   uint32_t incidentId = change.incident->getId();
   uint32_t rcc = LinkAlarmToIncident(incidentId, alarmId, context->getUserId());
   if (rcc == RCC_SUCCESS)
      context->writeAuditLog(L"OBJECTS", true, change.incident->getSourceObjectId(), L"Alarm [%u] linked to incident [%u] via REST API",
                             alarmId, incidentId);
   return AnswerIncidentChange(context, *change.incident, rcc, 200);
}

int H_IncidentUnlinkAlarm(Context *context)
{
   int status;
   // The alarm ID is part of the path, so no document is read and change.request stays null.
   IncidentChange change = GetIncidentChange(context, "H_IncidentUnlinkAlarm", false, &status);
   if (change.incident == nullptr)
      return status;
   uint32_t alarmId = context->getPlaceholderValueAsUInt32(L"alarm-id", 0);
   // A missing or unreadable ID ends in a bare 400, before anything is changed or logged.
   if (alarmId == 0)
      return 400;
   uint32_t incidentId = change.incident->getId();
   uint32_t rcc = UnlinkAlarmFromIncident(incidentId, alarmId, context->getUserId());
   if (rcc == RCC_SUCCESS)
      context->writeAuditLog(L"OBJECTS", true, change.incident->getSourceObjectId(), L"Alarm [%u] unlinked from incident [%u] via REST API",
                             alarmId, incidentId);
   return AnswerIncidentChange(context, *change.incident, rcc, 200);
}
