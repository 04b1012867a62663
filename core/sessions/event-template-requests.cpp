// The client's requests on event templates: the list for whoever views or edits events or the
// policy, a change or a new template, the deletion of templates the system does not define itself,
// the reservation of a new event code, and the places that use a code.
#include "event-template-requests.h"

#include "ovcore-events-reference.h"
#include "ovcore-events-templates.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <memory>

// Codes up to this one belong to the events the system defines itself.
#define LAST_SYSTEM_EVENT_CODE 99999

namespace
{
bool MayViewEvents(const ClientSession &session)
{
   return (session.getUserId() == 0) ||
          ((session.getSystemAccessRights() & (SYSTEM_ACCESS_VIEW_EVENT_DB | SYSTEM_ACCESS_EDIT_EVENT_DB | SYSTEM_ACCESS_EPP)) != 0);
}
} // namespace

void HandleGetEventTemplates(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (!MayViewEvents(session))
   {
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   // While the database is lost the reply carries no field at all, and the
   // client keeps the templates it has.
   else if (!IsServerFlagSet(AF_DB_CONNECTION_LOST))
   {
      response.setField(VID_RCC, RCC_SUCCESS);
      GetEventTemplates(&response);
   }
   session.sendMessage(response);
}

void HandleModifyEventTemplate(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   wchar_t name[MAX_EVENT_NAME];
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_EDIT_EVENT_DB))
   {
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
      request.getFieldAsString(VID_NAME, name, MAX_EVENT_NAME);
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on modify event template %ls [%u]", name,
                            request.getFieldAsUInt32(VID_EVENT_CODE));
      session.sendMessage(response);
      return;
   }
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   uint32_t rcc = UpdateEventTemplate(request, &response, &oldValue, &newValue);
   if (rcc == RCC_SUCCESS)
   {
      request.getFieldAsString(VID_NAME, name, MAX_EVENT_NAME);
      session.writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue, newValue, L"Event template %ls [%u] modified", name,
                                      request.getFieldAsUInt32(VID_EVENT_CODE));
      json_decref(oldValue);
      json_decref(newValue);
   }
   response.setField(VID_RCC, rcc);
   session.sendMessage(response);
}

void HandleDeleteEventTemplate(ClientSession &session, const OVCPMessage &request)
{
   uint32_t code = request.getFieldAsUInt32(VID_EVENT_CODE);
   if ((code <= LAST_SYSTEM_EVENT_CODE) || !session.hasSystemAccessRights(SYSTEM_ACCESS_EDIT_EVENT_DB))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on delete event template [%u]", code);
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t rcc = DeleteEventTemplate(code);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"Event template [%u] deleted", code);
   session.sendResult(request.getId(), rcc);
}

void HandleGenerateEventCode(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_EDIT_EVENT_DB))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // The code is only reserved; the client creates the template with it later.
   uint32_t code = CreateUniqueId(IDG_EVENT);
   if (code == 0)
   {
      session.sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_EVENT_CODE, code);
   session.sendMessage(response);
}

void HandleGetEventRefences(ClientSession &session, const OVCPMessage &request)
{
   if (!MayViewEvents(session))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied getting event references");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::unique_ptr<ObjectArray<EventReference>> references(GetEventReferences(request.getFieldAsUInt32(VID_EVENT_CODE)));
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(references->size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (const EventReference *reference : *references)
   {
      reference->fillMessage(&response, fieldId);
      fieldId += 100;
   }
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}
