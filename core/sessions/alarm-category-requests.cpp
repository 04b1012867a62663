// The client's requests on alarm categories: the list, a change or a new category, and a deletion
// that the event processing policy's rules may still forbid.
#include "alarm-category-requests.h"

#include "ovcore-events-alarm-categories.h"
#include "ovcore-events-policy.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

void HandleGetAlarmCategories(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (session.hasSystemAccessRights(SYSTEM_ACCESS_EPP))
   {
      response.setField(VID_RCC, RCC_SUCCESS);
      GetAlarmCategories(&response);
   }
   else
   {
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   session.sendMessage(response);
}

void HandleModifyAlarmCategory(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_EPP))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t categoryId = 0;
   response.setField(VID_RCC, ModifyAlarmCategory(request, &categoryId));
   response.setField(VID_CATEGORY_ID, categoryId);
   session.sendMessage(response);
}

void HandleDeleteAlarmCategory(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_EPP))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t categoryId = request.getFieldAsUInt32(VID_CATEGORY_ID);
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   bool inUse = (policy != nullptr) && policy->isCategoryInUse(categoryId);
   session.sendResult(request.getId(), inUse ? RCC_CATEGORY_IN_USE : DeleteAlarmCategory(categoryId));
}
