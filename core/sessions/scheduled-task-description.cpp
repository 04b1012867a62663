// The words the scheduled task audit records use to say which task they
// mean: its handler and object, and for a request its schedule or time.
#include "scheduled-task-description.h"

#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovtext.h>

// Handler names are stored with at most this many characters.
static const size_t MAX_HANDLER_LENGTH = 255;

// A task of no object (object ID 0) is described by its handler alone.
std::wstring BuildScheduledTaskDescription(const wchar_t *handlerId, uint32_t objectId)
{
   std::wstring text = L"with handler ";
   text += std::wstring((handlerId != nullptr) ? handlerId : L"").substr(0, MAX_HANDLER_LENGTH);
   if (objectId == 0)
      return text;
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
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
