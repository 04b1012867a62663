// The MCP module's start and end: the route registered once the server
// initialises the module.
#include "mcp-endpoint.h"

#include <ovcore-sessions-webapi.h>
#include <ovlog.h>

bool InitializeMcpModule(Config *)
{
   RouteBuilder("mcp").POST(HandleMcpRequest).auth(true).acceptJson(true).build();
   ovlog_debug_tag(MCP_DEBUG_TAG, 1, L"MCP endpoint module initialized");
   return true;
}

void ShutdownMcpModule()
{
   ovlog_debug_tag(MCP_DEBUG_TAG, 1, L"MCP endpoint module shut down");
}
