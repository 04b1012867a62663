// Operators' requests on the helpdesk issue of an alarm: open one, read its
// URL, unlink it. The helpdesk link and the alarm's side of the issue
// belong to the alarm manager.
#include "alarm-helpdesk-requests.h"

#include "alarm-request-target.h"

#include "ovcore-events-alarm-helpdesk.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
constexpr AlarmRequestRule OPEN_ISSUE = {false, false, OBJECT_ACCESS_CREATE_ISSUE, 0,
                                         L"Access denied on creating issue from alarm on object %ls"};
constexpr AlarmRequestRule READ_URL = {false, false, OBJECT_ACCESS_READ_ALARMS, 0,
                                       L"Access denied on getting helpdesk URL for alarm on object %ls"};
constexpr AlarmRequestRule UNLINK_ISSUE = {true, false, OBJECT_ACCESS_UPDATE_ALARMS, SYSTEM_ACCESS_UNLINK_ISSUES,
                                           L"Access denied on unlinking helpdesk issue from alarm on object %ls"};
constexpr size_t HELPDESK_URL_SIZE = 260;
} // namespace

void HandleOpenHelpdeskIssue(ClientSession &session, const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (!FindAlarmRequestTarget(&session, request, OPEN_ISSUE, &target))
      return;
   wchar_t reference[MAX_ALARM_HELPDESK_REF + 1];
   uint32_t rcc = OpenHelpdeskIssue(target.alarmId, &session, reference);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"OBJECTS", true, target.object->getId(), L"Helpdesk issue created successfully from alarm on object %ls",
                            target.object->getName());
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, rcc);
   reply.setField(VID_HELPDESK_REF, reference);
   session.sendMessage(reply);
}

void HandleGetHelpdeskUrl(ClientSession &session, const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (!FindAlarmRequestTarget(&session, request, READ_URL, &target))
      return;
   wchar_t url[HELPDESK_URL_SIZE];
   uint32_t rcc = GetHelpdeskIssueUrl(target.alarmId, url, HELPDESK_URL_SIZE, &session);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
      reply.setField(VID_URL, url);
   session.sendMessage(reply);
}

void HandleUnlinkHelpdeskIssue(ClientSession &session, const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (!FindAlarmRequestTarget(&session, request, UNLINK_ISSUE, &target))
      return;
   uint32_t rcc =
       target.byReference ? UnlinkHelpdeskIssueByHDRef(target.reference, &session) : UnlinkHelpdeskIssueById(target.alarmId, &session);
   session.sendResult(request.getId(), rcc);
}
