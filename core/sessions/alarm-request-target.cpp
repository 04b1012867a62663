// The alarm a client's single alarm request names and the rights it needs
// on the alarm's source object.
#include "alarm-request-target.h"

#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

bool FindAlarmRequestTarget(ClientSession *session, const OVCPMessage &request, const AlarmRequestRule &rule, AlarmRequestTarget *target)
{
   target->byReference = rule.acceptsReference && request.isFieldExist(VID_HELPDESK_REF);
   if (target->byReference)
   {
      request.getFieldAsString(VID_HELPDESK_REF, target->reference, MAX_ALARM_HELPDESK_REF + 1);
      target->object = GetAlarmSourceObject(target->reference);
   }
   else
   {
      target->alarmId = request.getFieldAsUInt32(VID_ALARM_ID);
      target->object = GetAlarmSourceObject(target->alarmId, false, rule.searchDatabase);
   }
   if (target->object == nullptr)
   {
      session->sendResult(request.getId(), RCC_INVALID_ALARM_ID);
      return false;
   }
   if (target->object->checkAccessRights(session->getUserId(), rule.objectRights) &&
       ((rule.systemRights == 0) || session->hasSystemAccessRights(rule.systemRights)))
      return true;
   if (rule.deniedAudit != nullptr)
      session->writeAuditLog(L"OBJECTS", false, target->object->getId(), rule.deniedAudit, target->object->getName());
   session->sendResult(request.getId(), RCC_ACCESS_DENIED);
   return false;
}
