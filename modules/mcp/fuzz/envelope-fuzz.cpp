// Feeds arbitrary request bodies to the "mcp" route's handler as the web API
// hands them over, with an echoing tool and a skill registered. An even
// first byte posts as the system account, an odd one as a user without the
// AI assistant's right, who is refused before the body is read and gets no
// body back. An accepted notification or client answer gets no body either;
// anything else gets one JSON-RPC 2.0 object holding either a result or an
// error of the endpoint's codes: a method's answer (status 200) under the
// request's own id, a refused envelope (status 400) an error under null.
#include "mcp-endpoint.h"

#include <fuzz-server.h>

#include <ovcore-ai-functions.h>
#include <ovcore-ai-skills.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-sessions-webapi.h>

#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
bool Prepare()
{
   StartFuzzServer();
   RegisterAIAssistantFunction("mcp-test-echo", "Echoes its text", {AssistantFunctionParameter("text", "The text")},
                               [](json_t *arguments, uint32_t)
                               {
                                  const char *text = json_string_value(json_object_get(arguments, "text"));
                                  return std::string("echo ") + ((text != nullptr) ? text : "(none)");
                               });
   RegisterAIAssistantFunction("mcp-test-fail", "Always fails", {},
                               [](json_t *, uint32_t) { return std::string("Error: disk unavailable"); });
   RegisterAIAssistantSkill("mcp-test-skill", "Checks the disks", "Look at every disk first.");
   return InitializeMcpModule(nullptr);
}

bool IsEndpointCode(json_int_t code)
{
   return (code == JSONRPC_PARSE_ERROR) || (code == JSONRPC_INVALID_REQUEST) || (code == JSONRPC_METHOD_NOT_FOUND) ||
          (code == JSONRPC_INVALID_PARAMS);
}

// The id the answer must carry: the request's for a method's answer, null
// for a refused envelope.
json_t *ExpectedId(Context &context, int status)
{
   json_t *id = (status == 200) ? json_object_get(context.getRequestDocument(), "id") : nullptr;
   return (id != nullptr) ? json_incref(id) : json_null();
}

bool IsVersion2(json_t *answer)
{
   const char *version = json_string_value(json_object_get(answer, "jsonrpc"));
   return (version != nullptr) && !strcmp(version, "2.0");
}

void CheckAnswer(Context &context, int status)
{
   if ((status == 202) || (status == 403))
   {
      if (context.getResponseDataSize() != 0)
         abort();
      return;
   }
   if ((status != 200) && (status != 400))
      abort();
   json_t *answer = json_loadb(reinterpret_cast<const char *>(context.getResponseData()), context.getResponseDataSize(), 0, nullptr);
   json_t *error = json_object_get(answer, "error");
   json_t *result = json_object_get(answer, "result");
   json_t *expectedId = ExpectedId(context, status);
   if (!json_is_object(answer) || !IsVersion2(answer) || ((error == nullptr) == (result == nullptr)) ||
       !json_equal(json_object_get(answer, "id"), expectedId))
      abort();
   if ((error != nullptr) && !IsEndpointCode(json_integer_value(json_object_get(error, "code"))))
      abort();
   if ((status == 400) && (error == nullptr))
      abort();
   json_decref(expectedId);
   json_decref(answer);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = Prepare();
   if (!ready || (size == 0))
      return 0;
   bool entitled = (data[0] & 1) == 0;
   Context context(nullptr, "mcp", Method::Post, HandleMcpRequest, UserAuthenticationToken(), entitled ? 0 : 7, L"fuzz",
                   entitled ? SYSTEM_ACCESS_AI_ASSISTANT : 0, new StringMap(), nullptr, 1048576);
   context.onUploadData(reinterpret_cast<const char *>(data + 1), size - 1);
   context.onUploadComplete();
   int status = HandleMcpRequest(&context);
   if (!entitled && (status != 403))
      abort();
   CheckAnswer(context, status);
   CollectFuzzOutput();
   return 0;
}
