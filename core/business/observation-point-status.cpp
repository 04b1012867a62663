// An observation point's status: what its state says (inactive is minor,
// active normal, anything else unknown), recalculated by its status poll,
// which tests nothing itself: its analyser is its observer's to test.
#include "ovcore-business-observationpoint.h"

#include "ovcore-events.h"

#include <ovlog.h>
#include <ovstring.h>

int ObservationPoint::getAdditionalMostCriticalStatus(StringBuffer *explanation)
{
   int status;
   const wchar_t *reason;
   switch (getPointState())
   {
   case 2:
      status = STATUS_MINOR;
      reason = L"Observation point is inactive";
      break;
   case 1:
      status = STATUS_NORMAL;
      reason = L"Observation point is active";
      break;
   default:
      status = STATUS_UNKNOWN;
      reason = L"Observation point state is unknown";
      break;
   }
   if (explanation != nullptr)
      explanation->append(reason);
   return status;
}

void ObservationPoint::statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = statusPollState();
   int64_t startTime;
   if (!beginPoll(state, poller, session, requestId, &startTime))
      return;
   sendPollerMsg(L"Starting status poll of observation point %ls\r\n", name);
   ovlog_debug_tag(L"poll.status", 5, L"Starting status poll of observation point \"%ls\" [%u]", name, id);
   calculateCompoundStatus(true);
   executeHookScript(L"StatusPoll");
   sendPollerMsg(L"Finished status poll of observation point %ls\r\n", name);
   sendPollerMsg(L"Observation point status after poll is %ls\r\n", GetStatusAsText(getStatus(), true));
   endPoll(state, startTime);
   ovlog_debug_tag(L"poll.status", 5, L"Finished status poll of observation point \"%ls\" [%u]", name, id);
}
