// The frame of an object's polls: a poll that must not run completes its
// state at once; one that runs holds the poller mutex, sends its progress to
// the session that asked for it and completes its state with its duration.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-changes.h"

#include <ovsrvflags.h>
#include <ovtime.h>

bool BeginObjectPoll(NetObj &object, Pollable &pollable, PollState &state, PollerInfo *poller, ClientSession *session, uint32_t requestId,
                     int64_t *startTime)
{
   if (object.isDeleteInitiated() || IsServerFlagSet(AF_SHUTDOWN))
   {
      state.complete(0);
      return false;
   }
   poller->setStatus(L"wait for lock");
   pollable.pollerLock();
   *startTime = GetCurrentTimeMs();
   if (IsServerFlagSet(AF_SHUTDOWN))
   {
      EndObjectPoll(object, pollable, state, *startTime);
      return false;
   }
   object.setPollRequestor(session, requestId);
   state.markRunningHere();
   return true;
}

void EndObjectPoll(NetObj &object, Pollable &pollable, PollState &state, int64_t startTime)
{
   state.clearRunning();
   state.complete(GetCurrentTimeMs() - startTime);
   if (state.isPersistent())
      object.setModified(CHANGE_POLL_DATA);
   object.setPollRequestor(nullptr, 0);
   pollable.pollerUnlock();
}
