// The MCP methods: the server's description, the tool list and tool calls
// (each audited), and the prompt list and prompts, all read from the AI
// assistant's registries at every call.
#include "mcp-endpoint.h"

#include <ovcore-ai-functions.h>
#include <ovcore-ai-skills.h>
#include <ovcore-sessions-webapi.h>
#include <ovlog.h>
#include <ovunicode-string.h>
#include <ovversion.h>

#include <cstring>
#include <string>

namespace
{
// Missing params, a missing name and a name that is not a string all come back as "", so callers
// need one check. The pointer belongs to params and is valid only as long as they are.
const char *NameParameter(json_t *params)
{
   json_t *name = json_object_get(params, "name");
   return json_is_string(name) ? json_string_value(name) : "";
}

// Failure is recognised by the text alone: "Error: disk unavailable" counts as failed, while
// output shorter than the prefix never does.
bool IsFailedOutput(const std::string &output)
{
   return output.compare(0, 6, "Error:") == 0;
}
} // namespace

int HandleInitialize(Context *context, json_t *id)
{
   // Each "s:{}" takes just a key from the arguments: tools and prompts are announced as empty
   // objects.
   return SendResultResponse(context, id,
                             json_pack("{s:s,s:{s:{},s:{}},s:{s:s,s:s,s:s}}", "protocolVersion", "2025-06-18", "capabilities", "tools", "prompts",
                                       "serverInfo", "name", "Orvane", "title", "Orvane server", "version", ORVANE_VERSION_STRING_A));
}

int HandleToolsList(Context *context, json_t *id)
{
   // "o" hands the list's reference to the new object, so it must not be released here.
   return SendResultResponse(context, id, json_pack("{s:o}", "tools", GetMCPToolsAsJson()));
}

int HandleToolsCall(Context *context, json_t *id, json_t *params)
{
   const char *name = NameParameter(params);
   if (*name == 0)
      return SendErrorResponse(context, id, JSONRPC_INVALID_PARAMS, "Tool name is required", 200);
   json_t *arguments = json_object_get(params, "arguments");
   // Leaving the arguments out is allowed and passes null on; an explicit JSON null is not an
   // object and is refused.
   if ((arguments != nullptr) && !json_is_object(arguments))
      return SendErrorResponse(context, id, JSONRPC_INVALID_PARAMS, "Tool arguments must be an object", 200);

   bool found = false;
   std::string output = CallMCPTool(name, arguments, context->getUserId(), &found);
   // Tells a name that is not registered from a tool that ran and failed. Nothing ran here, so
   // nothing is audited.
   if (!found)
   {
      ovlog_debug_tag(MCP_DEBUG_TAG, 5, L"Call to unknown tool \"%hs\"", name);
      return SendErrorResponse(context, id, JSONRPC_INVALID_PARAMS, "Unknown tool", 200);
   }
   bool failed = IsFailedOutput(output);
   std::wstring toolName = UTF8ToWide(name);
   context->writeAuditLog(L"AI", !failed, 0, L"AI assistant function \"%ls\" called via MCP", toolName.c_str());
   ovlog_debug_tag(MCP_DEBUG_TAG, 5, L"Tool \"%hs\" executed (%ls)", name, failed ? L"error" : L"success");
   // A failed tool is still a result, marked by isError; JSON-RPC errors are kept for calls that
   // never reached a tool. "s%" takes the length from the string, not from a terminating zero.
   return SendResultResponse(context, id,
                             json_pack("{s:[{s:s,s:s%}],s:b}", "content", "type", "text", "text", output.data(), output.size(), "isError", failed));
}

int HandlePromptsList(Context *context, json_t *id)
{
   return SendResultResponse(context, id, json_pack("{s:o}", "prompts", GetMCPPromptsAsJson()));
}

int HandlePromptsGet(Context *context, json_t *id, json_t *params)
{
   const char *name = NameParameter(params);
   if (*name == 0)
      return SendErrorResponse(context, id, JSONRPC_INVALID_PARAMS, "Prompt name is required", 200);
   json_t *prompt = GetMCPPromptAsJson(name);
   if (prompt == nullptr)
      return SendErrorResponse(context, id, JSONRPC_INVALID_PARAMS, "Unknown prompt", 200);
   json_t *content = json_pack("{s:s}", "type", "text");
   json_t *text = json_object_get(prompt, "prompt");
   // The registry's "prompt" becomes the message's "text". json_object_set takes its own
   // reference, so the text outlives the release of prompt below; the same holds for the
   // description.
   if (text != nullptr)
      json_object_set(content, "text", text);
   json_t *result = json_object();
   json_t *description = json_object_get(prompt, "description");
   if (description != nullptr)
      json_object_set(result, "description", description);
   // Ownership moves upwards: "o" gives content to the message, and json_object_set_new gives the
   // array to the result, so only prompt is left to release.
   json_object_set_new(result, "messages", json_pack("[{s:s,s:o}]", "role", "user", "content", content));
   json_decref(prompt);
   return SendResultResponse(context, id, result);
}
