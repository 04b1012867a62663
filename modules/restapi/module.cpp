// The web API module's entry: the core loads it, calls OVM_Register, then
// the initialise entry, which registers every route of the table in one
// pass and starts the clean-ups of unused WebSocket session tokens. The
// module has no other hook into the core.
#include "restapi.h"
#include "websocket-sessions.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>

#include <cwchar>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

DEFINE_MODULE_METADATA("RESTAPI", "Orvane")

namespace
{
void RegisterRoute(const RestApiRoute &route)
{
   RouteBuilder builder(route.path);
   builder.DELETE(route.deleteHandler)
      .GET(route.getHandler)
      .PATCH(route.patchHandler)
      .POST(route.postHandler)
      .PUT(route.putHandler)
      .webSocket(route.webSocketHandler)
      .auth(route.webSocketHandler == nullptr)
      .standby(false)
      .acceptJson(!route.acceptsImages)
      .acceptProtobuf(false)
      .acceptImages(route.acceptsImages)
      .build();
}

bool RegisterRestApiRoutes(Config *)
{
   for (size_t i = 0; i < g_restApiRouteCount; i++)
      RegisterRoute(g_restApiRoutes[i]);
   ScheduleSessionTokenCleanups();
   return true;
}
} // namespace

MODULE_EXPORT bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"RESTAPI", MAX_MODULE_NAME - 1);
   module->pfInitialize = RegisterRestApiRoutes;
   return true;
}
