// Answers of routes that have no real handler yet, and of WebSocket routes
// reached without an upgrade.
#include "restapi.h"

int H_NotImplemented(Context *context)
{
   context->setErrorResponse("Not implemented");
   return 501;
}

int H_WebSocketOnlyGet(Context *context)
{
   context->setErrorResponse("WebSocket connection required");
   return 426;
}

void RejectUnknownSessionToken(void *, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   RejectWebsocketConnection(socket, handle, 1008);
}
