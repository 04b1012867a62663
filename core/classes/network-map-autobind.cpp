// A network map's automatic binding poll: filter 0 decides for every
// candidate whether the map is among the candidate's dashboards and maps.
#include "ovcore-classes-networkmap.h"

void NetworkMap::autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runAutoBindPoll(this, &autobindPollState(), poller, session, requestId, L"network map",
                   [this] { associateCandidatesByFilter(L"NetworkMap", L"network map"); });
}
