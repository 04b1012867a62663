// The words the scheduled task audit records use to say which task they
// mean: its handler and object, and for a request its schedule or time.
#include "scheduled-task-description.h"

#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovtext.h>

std::wstring BuildScheduledTaskDescription(const wchar_t *handlerId, uint32_t objectId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   std::wstring text = L"with handler ";
   text += (handlerId != nullptr) ? handlerId : L"";
   text += L" for object ";
   text += (object != nullptr) ? object->getName() : L"<unknown>";
   text += L" [" + std::to_wstring(objectId) + L"]";
   return text;
}

std::wstring BuildScheduledTaskDescription(const OVCPMessage &request)
{
   wchar_t *handlerId = request.getFieldAsString(VID_TASK_HANDLER);
   std::wstring text = BuildScheduledTaskDescription(handlerId, request.getFieldAsUInt32(VID_OBJECT_ID));
   MemFree(handlerId);
   if (request.isFieldExist(VID_SCHEDULE))
   {
      wchar_t *schedule = request.getFieldAsString(VID_SCHEDULE);
      text += L" (schedule \"";
      text += (schedule != nullptr) ? schedule : L"";
      text += L"\")";
      MemFree(schedule);
   }
   else
   {
      wchar_t time[64];
      text += L" (execution time ";
      text += FormatTimestamp(request.getFieldAsTime(VID_EXECUTION_TIME), time);
      text += L")";
   }
   return text;
}
