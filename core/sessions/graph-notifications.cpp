// Changes of a predefined graph for the sessions whose users may read it.
#include "ovcore-config-tools-graphs.h"
#include "ovcore-sessions.h"

#include <ovrcc.h>

void NotifyClientsOnGraphUpdate(const OVCPMessage &msg, uint32_t graphId)
{
   NotifyClientSessions(
       msg, [graphId](ClientSession *session) { return CheckGraphAccess(graphId, session->getUserId(), GRAPH_ACCESS_READ) == RCC_SUCCESS; });
}
