// The MCP endpoint: JSON-RPC 2.0 requests on the web API route "mcp",
// answered from the AI assistant's function and skill registries, which
// are offered as tools and prompts.
//
// Thread-safety: any number of requests at once; nothing here keeps state,
// and the registries lock themselves.
#pragma once

#include <jansson.h>

#include <cstdint>

#define MCP_DEBUG_TAG L"mcp"

class Config;
class Context;

// JSON-RPC error codes.
constexpr int JSONRPC_PARSE_ERROR = -32700;
constexpr int JSONRPC_INVALID_REQUEST = -32600;
constexpr int JSONRPC_METHOD_NOT_FOUND = -32601;
constexpr int JSONRPC_INVALID_PARAMS = -32602;

bool InitializeMcpModule(Config *config);
void ShutdownMcpModule();
int HandleMcpRequest(Context *context);

// The envelopes, written into the context as compact JSON; they return the
// HTTP status to answer with. The result is taken over; a null id is sent
// as JSON null.
int SendResultResponse(Context *context, json_t *id, json_t *result);
int SendErrorResponse(Context *context, json_t *id, int code, const char *message, int httpStatus);

// The method handlers; params may be null.
int HandleInitialize(Context *context, json_t *id);
int HandleToolsList(Context *context, json_t *id);
int HandleToolsCall(Context *context, json_t *id, json_t *params);
int HandlePromptsList(Context *context, json_t *id);
int HandlePromptsGet(Context *context, json_t *id, json_t *params);
