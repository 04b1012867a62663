// Stand-ins for what the session core calls and the dispatcher and the
// session manager provide: the "CLIENT" pool's handle, which the manager
// fills, and a dispatcher that answers every request RCC_NOT_IMPLEMENTED.
// The dispatcher's and the manager's own files replace this one.
#include "ovcore-sessions.h"

#include <ovcp.h>
#include <ovrcc.h>

ThreadPool *g_clientThreadPool = nullptr;

void ClientSession::processRequest(OVCPMessage *request)
{
   sendResult(request->getId(), RCC_NOT_IMPLEMENTED);
   delete request;
   decPendingRequests();
}
