// The route tree of the web API: one node per path segment, filled by
// RouteBuilder::build during start-up and read without locks afterwards.
#pragma once

#include "ovcore-sessions-webapi.h"

struct RouteNode
{
   char *name;
   size_t nameLength;
   RouteNode *next;
   RouteNode *children;
   RouteHandler handlers[ROUTE_METHOD_COUNT];
   WebSocketHandler webSocketHandler;
   bool auth;
   bool standby;
   bool acceptJson;
   bool acceptProtobuf;
   bool acceptImages;
   size_t maxBodySize;
   char scope[ROUTE_SCOPE_SIZE];
};

// The node of the path (beginning with "/", no query string), with the
// placeholder values put into placeholders; null when no route matches.
// Once a segment has matched, later segments are looked for only below it.
const RouteNode *FindRoute(const char *path, StringMap *placeholders);
