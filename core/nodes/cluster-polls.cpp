// The frame the cluster's status and configuration polls share, and their
// entry points.
#include "ovcore-classes-cluster.h"
#include "ovcore-objects-poller-info.h"

#include <ovshutdown.h>
#include <ovtime.h>

// The poll manager's due check or the forced poll's entry counted the run
// as pending; the frame counts it done.
void Cluster::runPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId, PollState &state, void (Cluster::*body)(PollerInfo *))
{
   if (m_isDeleteInitiated || IsShutdownInProgress())
   {
      state.complete(0);
      return;
   }
   poller->setStatus(L"wait for lock");
   pollerLock();
   int64_t startTime = GetCurrentTimeMs();
   if (!IsShutdownInProgress())
   {
      m_pollRequestor = session;
      m_pollRequestId = requestId;
      (this->*body)(poller);
      m_pollRequestor = nullptr;
   }
   state.complete(GetCurrentTimeMs() - startTime);
   if (state.isPersistent())
      setModified(CHANGE_POLL_DATA, false);
   pollerUnlock();
}

void Cluster::statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runPoll(poller, session, requestId, statusPollState(), &Cluster::pollMembersAndResources);
}

void Cluster::configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runPoll(poller, session, requestId, configurationPollState(), &Cluster::pollConfiguration);
}
