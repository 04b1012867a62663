// Operators' requests on alarms: the list, one alarm with its comments and
// events, comments, acknowledgement, resolution, termination and deletion,
// one alarm at a time or many. The alarm manager changes the alarms and
// audits the changes; these handlers only find the alarm's source object
// and check the user's rights on it.
#include "alarm-request-target.h"
#include "request-id-list.h"

#include "ovcore-events-alarm-comments.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstring.h>

#include <functional>
#include <vector>

namespace
{
constexpr AlarmRequestRule READ_ALARM = {false, true, OBJECT_ACCESS_READ_ALARMS, 0, L"Access denied on get alarm for object %ls"};
constexpr AlarmRequestRule READ_COMMENTS = {false, true, OBJECT_ACCESS_READ_ALARMS, 0, nullptr};
constexpr AlarmRequestRule READ_EVENTS = {false, true, OBJECT_ACCESS_READ_ALARMS, SYSTEM_ACCESS_VIEW_EVENT_LOG,
                                          L"Access denied on get alarm events for object %ls"};
constexpr AlarmRequestRule UPDATE_COMMENT = {true, false, OBJECT_ACCESS_UPDATE_ALARMS, 0, nullptr};
constexpr AlarmRequestRule DELETE_COMMENT = {false, false, OBJECT_ACCESS_UPDATE_ALARMS, 0, nullptr};
constexpr AlarmRequestRule ACKNOWLEDGE = {true, false, OBJECT_ACCESS_UPDATE_ALARMS, 0,
                                          L"Access denied on acknowledged alarm on object %ls"};
constexpr AlarmRequestRule RESOLVE = {true, false, OBJECT_ACCESS_TERM_ALARMS, 0, L"Access denied on resolve alarm on object %ls"};
constexpr AlarmRequestRule TERMINATE = {true, false, OBJECT_ACCESS_TERM_ALARMS, 0, L"Access denied on terminate alarm on object %ls"};
constexpr AlarmRequestRule DELETE_ALARM = {false, false, OBJECT_ACCESS_TERM_ALARMS, SYSTEM_ACCESS_DELETE_ALARMS,
                                           L"Access denied on delete alarm on object %ls"};

// The reading requests answer the callee's code with what it wrote.
void SendFilledReply(ClientSession *session, uint32_t requestId, const std::function<uint32_t(OVCPMessage *)> &fill)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, requestId);
   reply.setField(VID_RCC, fill(&reply));
   session->sendMessage(reply);
}

} // namespace

// An update is never sent in the middle of the list: the update push waits
// for the same mutex.
void ClientSession::getAlarms(const OVCPMessage &request)
{
   LockGuard guard(m_alarmListMutex);
   SendAlarmsToClient(request.getId(), getUserId(), [this](const OVCPMessage &msg) { sendMessage(msg); });
}

void ClientSession::getAlarm(const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (FindAlarmRequestTarget(this, request, READ_ALARM, &target))
      SendFilledReply(this, request.getId(), [&](OVCPMessage *reply) { return GetAlarm(target.alarmId, reply, this); });
}

void ClientSession::getAlarmComments(const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (FindAlarmRequestTarget(this, request, READ_COMMENTS, &target))
      SendFilledReply(this, request.getId(), [&](OVCPMessage *reply) { return GetAlarmComments(target.alarmId, reply); });
}

void ClientSession::getAlarmEvents(const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (FindAlarmRequestTarget(this, request, READ_EVENTS, &target))
      SendFilledReply(this, request.getId(), [&](OVCPMessage *reply) { return GetAlarmEvents(target.alarmId, reply, this); });
}

void ClientSession::updateAlarmComment(const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (!FindAlarmRequestTarget(this, request, UPDATE_COMMENT, &target))
      return;
   wchar_t *comment = request.getFieldAsString(VID_COMMENTS);
   const wchar_t *text = (comment != nullptr) ? comment : L"(null)";
   uint32_t rcc;
   if (target.byReference)
   {
      rcc = AddAlarmComment(target.reference, text, getUserId());
   }
   else
   {
      uint32_t commentId = request.getFieldAsUInt32(VID_COMMENT_ID);
      rcc = UpdateAlarmComment(target.alarmId, &commentId, text, getUserId(), true);
   }
   MemFree(comment);
   sendResult(request.getId(), rcc);
}

void ClientSession::deleteAlarmComment(const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (FindAlarmRequestTarget(this, request, DELETE_COMMENT, &target))
      sendResult(request.getId(), DeleteAlarmCommentByID(target.alarmId, request.getFieldAsUInt32(VID_COMMENT_ID)));
}

void ClientSession::acknowledgeAlarm(const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (!FindAlarmRequestTarget(this, request, ACKNOWLEDGE, &target))
      return;
   bool sticky = request.getFieldAsUInt16(VID_STICKY_FLAG) != 0;
   uint32_t timeout = request.getFieldAsUInt32(VID_TIMESTAMP);
   uint32_t rcc = target.byReference ? AckAlarmByHDRef(target.reference, this, sticky, timeout)
                                     : AckAlarmById(target.alarmId, this, sticky, timeout, false);
   sendResult(request.getId(), rcc);
}

void ClientSession::resolveAlarm(const OVCPMessage &request, bool terminate)
{
   AlarmRequestTarget target;
   if (!FindAlarmRequestTarget(this, request, terminate ? TERMINATE : RESOLVE, &target))
      return;
   uint32_t rcc = target.byReference ? ResolveAlarmByHDRef(target.reference, this, terminate)
                                     : ResolveAlarmById(target.alarmId, this, terminate, false);
   sendResult(request.getId(), rcc);
}

// An alarm gone meanwhile is as good as deleted.
void ClientSession::deleteAlarm(const OVCPMessage &request)
{
   AlarmRequestTarget target;
   if (!FindAlarmRequestTarget(this, request, DELETE_ALARM, &target))
      return;
   DeleteAlarm(target.alarmId, false);
   sendResult(request.getId(), RCC_SUCCESS);
}

// The alarm manager checks each alarm itself; the request as a whole
// succeeds and names the alarms that did not change.
void ClientSession::bulkResolveAlarms(const OVCPMessage &request, bool terminate)
{
   std::vector<uint32_t> failedIds, failureCodes;
   ResolveAlarmsById(ReadIdList(request, VID_ALARM_ID_LIST), &failedIds, &failureCodes, this, terminate, false);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   if (!failedIds.empty())
   {
      reply.setFieldFromInt32Array(VID_ALARM_ID_LIST, failedIds.size(), failedIds.data());
      reply.setFieldFromInt32Array(VID_RCC_LIST, failureCodes.size(), failureCodes.data());
   }
   sendMessage(reply);
}
