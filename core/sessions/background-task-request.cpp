// A client follows a background task it started (an export, a recalculation) by its id.
#include "background-task-request.h"

#include "ovcore-sessions.h"

#include <ovbgtask.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

void HandleGetBackgroundTaskState(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<BackgroundTask> task = GetBackgroundTask(request.getFieldAsUInt64(VID_TASK_ID));
   if (task == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_TASK_ID);
      return;
   }
   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   msg.setField(VID_RCC, RCC_SUCCESS);
   msg.setField(VID_STATE, static_cast<int16_t>(task->getState()));
   msg.setField(VID_PROGRESS, static_cast<int16_t>(task->getProgress()));
   if (!task->getDescription().isEmpty())
      msg.setField(VID_DESCRIPTION, task->getDescription());
   msg.setField(VID_TASK_FAILURE_REASON, task->getFailureReason());
   session.sendMessage(msg);
}
