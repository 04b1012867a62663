// A dashboard's automatic binding poll: filter 0 decides for every
// candidate whether the dashboard is among the candidate's dashboards.
// The candidates take the change themselves; the dashboard is not marked.
#include "ovcore-classes-dashboard.h"

void Dashboard::autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runAutoBindPoll(this, &autobindPollState(), poller, session, requestId, L"dashboard",
                   [this] { associateCandidatesByFilter(L"Dashboard", L"dashboard"); });
}
