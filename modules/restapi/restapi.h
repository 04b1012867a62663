// What the web API module's route groups share: the route table's record,
// the handlers the table names and the lenient readers of request fields.
#pragma once

#include <ovcore-sessions-webapi.h>

#include <jansson.h>

#include <cstddef>
#include <cstdint>

// One row of the route table. A WebSocket route carries its upgrade handler
// and is the only kind served without a bearer token; the image flag moves
// a route from JSON bodies to image bodies.
struct RestApiRoute
{
   const char *path;
   RouteHandler deleteHandler;
   RouteHandler getHandler;
   RouteHandler patchHandler;
   RouteHandler postHandler;
   RouteHandler putHandler;
   WebSocketHandler webSocketHandler;
   bool acceptsImages;
};

extern const RestApiRoute g_restApiRoutes[];
extern const size_t g_restApiRouteCount;

// A signed 64-bit number from an integer, a numeric string in any base or
// true; 0 for anything else. Callers narrow it.
int64_t GetJsonInteger(json_t *document, const char *field);

// True for true, "true" in any case and a non-zero integer.
bool GetJsonBoolean(json_t *document, const char *field);

// The request document, or null when the body is empty or no JSON: the
// caller answers 400 and sends no body. The handler's name goes into the
// debug line.
json_t *RequireRequestDocument(Context *context, const char *handlerName);
// As above; also null for a document that is no JSON object, with the body
// {"reason": "Request body must be a JSON object"} left for the caller's 400.
json_t *RequireRequestObject(Context *context, const char *handlerName);
// As above, with that reason also for an empty body; a body that is no JSON
// is left without one, so that the answer names the line and column where
// it stopped being JSON.
json_t *RequireObjectDocument(Context *context, const char *handlerName);
// The reason for a body that is no JSON object, on the same terms.
void RefuseNonObjectBody(Context *context);

// A WebSocket route asked without an upgrade.
int H_WebSocketOnlyGet(Context *context);

// Objects.
int H_Objects(Context *context);
int H_ObjectDetails(Context *context);
int H_ObjectChildren(Context *context);
int H_ObjectSubTree(Context *context);
int H_ObjectStatusExplanation(Context *context);
int H_ObjectSearch(Context *context);
int H_ObjectQuery(Context *context);
int H_ObjectDetailsBulk(Context *context);

// Collected data.
int H_DataCollectionHistory(Context *context);
int H_DataCollectionTableValue(Context *context);
int H_DataCollectionCurrentValues(Context *context);
int H_DataCollectionCurrentValuesBulk(Context *context);
int H_DataCollectionPerformanceView(Context *context);
int H_DataCollectionAvailableAgentMetrics(Context *context);
int H_DataCollectionAvailableDriverMetrics(Context *context);
int H_DataCollectionQueryMetric(Context *context);
int H_PushData(Context *context);
