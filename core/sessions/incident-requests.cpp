// Operators' requests on incidents: the list, one incident with its details
// or activity log, creation, title, state, assignee, alarm links and
// comments. The incident manager makes and logs the changes; access is the
// user's right on the incident's source object, and an incident whose
// object is gone is refused to everyone.
#include "incident-requests.h"

#include "ovcore-events-incidents.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <functional>
#include <memory>

namespace
{
// Counted in wide characters, not bytes, as the title buffers are wchar_t arrays of this length.
constexpr size_t TITLE_SIZE = 256;

// The right is looked up on the source object at the moment of the request, so a change of rights
// there applies to its incidents at once. The null test must stay first: it refuses an incident
// without an object and keeps the right-hand side from dereferencing null.
bool MayAccess(const ClientSession &session, const Incident &incident, uint64_t rights)
{
   std::shared_ptr<NetObj> object = FindObjectById(incident.getSourceObjectId());
   return (object != nullptr) && object->checkAccessRights(session.getUserId(), rights);
}

// The reading requests see closed incidents too and audit a refusal.
std::shared_ptr<Incident> FindReadableIncident(ClientSession *session, const OVCPMessage &request, const wchar_t *deniedAudit)
{
   uint32_t incidentId = request.getFieldAsUInt32(VID_INCIDENT_ID);
   std::shared_ptr<Incident> incident = LoadIncidentById(incidentId);
   uint32_t rcc = RCC_SUCCESS;
   if (incident == nullptr)
   {
      rcc = RCC_INVALID_INCIDENT_ID;
   }
   else if (!MayAccess(*session, *incident, OBJECT_ACCESS_READ))
   {
      // deniedAudit is used as the format string with incidentId as its sole argument, so a
      // caller's text must hold exactly one %u.
      session->writeAuditLog(L"OBJECTS", false, incident->getSourceObjectId(), deniedAudit, incidentId);
      rcc = RCC_ACCESS_DENIED;
   }
   if (rcc == RCC_SUCCESS)
      return incident;
   // A null return means the client has already been answered. Callers must then just return, or
   // the request would get a second reply.
   session->sendResult(request.getId(), rcc);
   return nullptr;
}

// The changing requests act on active incidents only and refuse silently.
std::shared_ptr<Incident> FindManageableIncident(ClientSession *session, const OVCPMessage &request)
{
   // The caller gets either an incident it may change or null with the refusal already sent, the
   // same contract as FindReadableIncident.
   std::shared_ptr<Incident> incident = FindIncidentById(request.getFieldAsUInt32(VID_INCIDENT_ID));
   uint32_t rcc = RCC_SUCCESS;
   if (incident == nullptr)
      rcc = RCC_INVALID_INCIDENT_ID;
   else if (!MayAccess(*session, *incident, OBJECT_ACCESS_MANAGE_INCIDENTS))
      rcc = RCC_ACCESS_DENIED;
   if (rcc == RCC_SUCCESS)
      return incident;
   session->sendResult(request.getId(), rcc);
   return nullptr;
}

// A change whose callee returns the result code.
void ChangeIncident(ClientSession *session, const OVCPMessage &request, const std::function<uint32_t(Incident &)> &change)
{
   // One reply goes out on either path: the lookup sends the refusal, or the line below sends the
   // code that the change returned. The change must not answer the client itself. It runs before
   // this function returns, which lets callers capture their local buffers by reference.
   std::shared_ptr<Incident> incident = FindManageableIncident(session, request);
   if (incident != nullptr)
      session->sendResult(request.getId(), change(*incident));
}

IntegerArray<int> ReadStates(const OVCPMessage &request)
{
   // The field's byte length sizes the buffer: 12 bytes make room for 3 values, and 14 bytes also
   // for 3, as the division drops the rest. Starting at 0 leaves the list empty if no length is
   // reported.
   size_t bytes = 0;
   request.getBinaryFieldPtr(VID_INCIDENT_STATE, &bytes);
   std::vector<uint32_t> values(bytes / sizeof(uint32_t));
   // Cut down to the number of values actually read, so no zero-filled slots are taken for states.
   values.resize(request.getFieldAsInt32Array(VID_INCIDENT_STATE, values.size(), values.data()));
   IntegerArray<int> states;
   for (uint32_t value : values)
      states.add(static_cast<int>(value));
   // Values are now signed, so 0xFFFFFFFF arrives as -1; the caller has to check the lower bound
   // as well as the upper one.
   return states;
}
} // namespace

void HandleGetIncidents(ClientSession &session, const OVCPMessage &request)
{
   IntegerArray<int> states = ReadStates(request);
   for (int i = 0; i < states.size(); i++)
   {
      // One state out of range refuses the whole request before any incident is sent. An empty
      // list passes the loop and is handed on as it is.
      if ((states.get(i) < INCIDENT_STATE_OPEN) || (states.get(i) > INCIDENT_STATE_CLOSED))
      {
         session.sendResult(request.getId(), RCC_INVALID_INCIDENT_STATE);
         return;
      }
   }
   // The handler sends nothing itself from here on, so the request id goes along for the answers.
   // The callback holds the session by reference and must not be kept longer than the session
   // lives.
   SendIncidentsToClient(request.getFieldAsUInt32(VID_OBJECT_ID), states, request.getFieldAsInt64(VID_TIME_FROM),
                         request.getFieldAsInt64(VID_TIME_TO), request.getFieldAsInt32(VID_MAX_RECORDS), request.getId(),
                         session.getUserId(), [&session](const OVCPMessage &msg) { session.sendMessage(msg); });
}

void HandleGetIncidentDetails(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<Incident> incident = FindReadableIncident(&session, request, L"Access denied on reading incident [%u]");
   if (incident == nullptr)
      return;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   incident->fillMessage(&reply);
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   session.sendMessage(reply);
}

void HandleGetIncidentActivity(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<Incident> incident = FindReadableIncident(&session, request, L"Access denied on reading activity log for incident [%u]");
   if (incident == nullptr)
      return;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   // The call both fills the reply and returns its result code, so a failure is sent in the same
   // message.
   reply.setField(VID_RCC, GetIncidentActivity(incident->getId(), &reply));
   session.sendMessage(reply);
}

void HandleCreateIncident(ClientSession &session, const OVCPMessage &request)
{
   // There is no incident to look up yet, so the helpers above don't fit and the right is checked
   // on the object directly.
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_MANAGE_INCIDENTS))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t title[TITLE_SIZE];
   request.getFieldAsString(VID_INCIDENT_TITLE, title, TITLE_SIZE);
   // Allocated for the caller, so it is read after both refusals, which can then return with
   // nothing to free, and released once the incident is made.
   wchar_t *comments = request.getFieldAsString(VID_COMMENTS);
   uint32_t incidentId = 0;
   uint32_t rcc =
       CreateIncident(object->getId(), title, comments, request.getFieldAsUInt32(VID_SOURCE_ALARM_ID), session.getUserId(), &incidentId);
   MemFree(comments);
   // The id is sent on failure too, as 0 unless CreateIncident has set it.
   session.sendResult(request.getId(), rcc, VID_INCIDENT_ID, incidentId);
}

void HandleUpdateIncident(ClientSession &session, const OVCPMessage &request)
{
   wchar_t title[TITLE_SIZE];
   request.getFieldAsString(VID_INCIDENT_TITLE, title, TITLE_SIZE);
   // The change gets the title by reference to this stack buffer, which is still alive because
   // ChangeIncident doesn't defer the call.
   ChangeIncident(&session, request, [&](Incident &incident) { return UpdateIncident(incident.getId(), title, session.getUserId()); });
}

void HandleChangeIncidentState(ClientSession &session, const OVCPMessage &request)
{
   wchar_t *comment = request.getFieldAsString(VID_COMMENTS);
   ChangeIncident(&session, request,
                  [&](Incident &incident)
                  { return incident.changeState(request.getFieldAsInt16(VID_INCIDENT_STATE), session.getUserId(), comment); });
   // Freed here and not in the lambda, which doesn't run when the incident is refused.
   MemFree(comment);
}

void HandleAssignIncident(ClientSession &session, const OVCPMessage &request)
{
   // Two users are involved: the one named in the request is the assignee, the session's own is
   // passed last as the one acting.
   ChangeIncident(&session, request,
                  [&](Incident &incident)
                  { return AssignIncident(incident.getId(), request.getFieldAsUInt32(VID_USER_ID), session.getUserId()); });
}

void HandleLinkAlarmToIncident(ClientSession &session, const OVCPMessage &request)
{
   // The alarm id is read inside the change, so a request refused on the incident never gets that
   // far.
   ChangeIncident(&session, request,
                  [&](Incident &incident)
                  { return LinkAlarmToIncident(incident.getId(), request.getFieldAsUInt32(VID_ALARM_ID), session.getUserId()); });
}

void HandleUnlinkAlarmFromIncident(ClientSession &session, const OVCPMessage &request)
{
   ChangeIncident(&session, request,
                  [&](Incident &incident)
                  { return UnlinkAlarmFromIncident(incident.getId(), request.getFieldAsUInt32(VID_ALARM_ID), session.getUserId()); });
}

void HandleAddIncidentComment(ClientSession &session, const OVCPMessage &request)
{
   // ChangeIncident would reply with a bare result code; this reply also carries the new comment's
   // id, so the lookup and the answer are done here.
   std::shared_ptr<Incident> incident = FindManageableIncident(&session, request);
   if (incident == nullptr)
      return;
   // Read after the lookup, so the early return has no text to free.
   wchar_t *text = request.getFieldAsString(VID_COMMENTS);
   uint32_t commentId = 0;
   uint32_t rcc = AddIncidentComment(incident->getId(), text, session.getUserId(), &commentId, false);
   MemFree(text);
   session.sendResult(request.getId(), rcc, VID_COMMENT_ID, commentId);
}
