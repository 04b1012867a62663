// The "mcp" route's handler: the caller's right to the AI assistant, the
// JSON-RPC envelope checked, notifications and client answers accepted
// without a body, and each method sent to its handler.
#include "mcp-endpoint.h"

#include <ovcore-security-system-rights.h>
#include <ovcore-sessions-webapi.h>
#include <ovlog.h>

#include <cstring>

namespace
{
const char *StringMember(json_t *object, const char *name)
{
   json_t *value = json_object_get(object, name);
   return json_is_string(value) ? json_string_value(value) : "";
}

// The request document holds only objects and arrays, which every other
// handler reads; a body that is JSON of another kind (a string, a number)
// is a request of the wrong shape, not one that fails to parse.
bool IsJsonOfAnotherKind(const Context *context)
{
   json_t *value = json_loadb(reinterpret_cast<const char *>(context->getRequestData()), context->getRequestDataSize(), JSON_DECODE_ANY,
                              nullptr);
   json_decref(value);
   return value != nullptr;
}

int Dispatch(Context *context, const char *method, json_t *id, json_t *params)
{
   if (!strcmp(method, "initialize"))
      return HandleInitialize(context, id);
   if (!strcmp(method, "ping"))
      return SendResultResponse(context, id, json_object());
   if (!strcmp(method, "tools/list"))
      return HandleToolsList(context, id);
   if (!strcmp(method, "tools/call"))
      return HandleToolsCall(context, id, params);
   if (!strcmp(method, "prompts/list"))
      return HandlePromptsList(context, id);
   if (!strcmp(method, "prompts/get"))
      return HandlePromptsGet(context, id, params);
   return SendErrorResponse(context, id, JSONRPC_METHOD_NOT_FOUND, "Method not found", 200);
}
} // namespace

int SendResultResponse(Context *context, json_t *id, json_t *result)
{
   json_t *envelope = json_pack("{s:s,s:O,s:o}", "jsonrpc", "2.0", "id", (id != nullptr) ? id : json_null(), "result", result);
   context->setResponseData(envelope);
   json_decref(envelope);
   return 200;
}

int SendErrorResponse(Context *context, json_t *id, int code, const char *message, int httpStatus)
{
   json_t *envelope = json_pack("{s:s,s:O,s:{s:i,s:s}}", "jsonrpc", "2.0", "id", (id != nullptr) ? id : json_null(), "error", "code", code,
                                "message", message);
   context->setResponseData(envelope);
   json_decref(envelope);
   return httpStatus;
}

int HandleMcpRequest(Context *context)
{
   if ((context->getUserId() != 0) && ((context->getSystemAccessRights() & SYSTEM_ACCESS_AI_ASSISTANT) == 0))
      return 403;
   json_t *request = context->getRequestDocument();
   if ((request == nullptr) && !IsJsonOfAnotherKind(context))
      return SendErrorResponse(context, nullptr, JSONRPC_PARSE_ERROR, "Parse error", 400);
   if (json_is_array(request))
      return SendErrorResponse(context, nullptr, JSONRPC_INVALID_REQUEST, "JSON-RPC batch requests are not supported", 400);
   if (!json_is_object(request) || strcmp(StringMember(request, "jsonrpc"), "2.0"))
      return SendErrorResponse(context, nullptr, JSONRPC_INVALID_REQUEST, "Invalid request", 400);

   const char *method = StringMember(request, "method");
   if (*method == 0)
   {
      if ((json_object_get(request, "result") != nullptr) || (json_object_get(request, "error") != nullptr))
         return 202;
      return SendErrorResponse(context, nullptr, JSONRPC_INVALID_REQUEST, "Invalid request", 400);
   }
   ovlog_debug_tag(MCP_DEBUG_TAG, 6, L"Request method \"%hs\" (user ID %u)", method, context->getUserId());
   json_t *id = json_object_get(request, "id");
   if ((id == nullptr) || !strncmp(method, "notifications/", 14))
      return 202;
   return Dispatch(context, method, id, json_object_get(request, "params"));
}
