// The frame of a target's polls: a poll that must not run completes its
// state at once; one that runs holds the poller mutex, sends its progress to
// the session that asked for it and completes its state with its duration.
#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-poller-info.h"
#include "ovcore-object-changes.h"

#include <ovsrvflags.h>
#include <ovtime.h>

bool DataCollectionTarget::beginPoll(PollState &state, PollerInfo *poller, ClientSession *session, uint32_t requestId, int64_t *startTime)
{
   {
      LockGuard guard(m_mutex);
      if (m_isDeleteInitiated || IsServerFlagSet(AF_SHUTDOWN))
      {
         state.complete(0);
         return false;
      }
   }
   poller->setStatus(L"wait for lock");
   pollerLock();
   *startTime = GetCurrentTimeMs();
   if (IsServerFlagSet(AF_SHUTDOWN))
   {
      endPoll(state, *startTime);
      return false;
   }
   m_pollRequestor = session;
   m_pollRequestId = requestId;
   return true;
}

void DataCollectionTarget::endPoll(PollState &state, int64_t startTime)
{
   state.complete(GetCurrentTimeMs() - startTime);
   if (state.isPersistent())
      setModified(CHANGE_POLL_DATA);
   m_pollRequestor = nullptr;
   m_pollRequestId = 0;
   pollerUnlock();
}
