// The answer of a WebSocket route reached without an upgrade.
#include "restapi.h"

int H_WebSocketOnlyGet(Context *context)
{
   context->setErrorResponse("WebSocket connection required");
   return 426;
}
