// Feeds arbitrary answers of a language model service to the providers of
// every dialect, through a loopback HTTP server of this program that gives
// the same answer to the model information and the chat request. The first
// byte picks the dialect and whether the answer is a success or an error
// status; the rest is the body. A reply is an object, and one of
// the Anthropic dialect an assistant message whose tool calls are a list.
#include "../../../libs/base/fuzz/fuzz-http-peer.h"

#include <ovcore-ai-providers.h>

#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const uint32_t DIALECTS[] = {LLM_PROVIDER_OLLAMA, LLM_PROVIDER_OPENAI, LLM_PROVIDER_ANTHROPIC, LLM_PROVIDER_MISTRAL};
const char *const CHAT_PATHS[] = {"/api/chat", "/v1/chat/completions", "/v1/messages", "/v1/chat/completions"};
const int STATUSES[] = {200, 200, 200, 400, 429, 500, 204, 302};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzHttpPeer peer;
   if (size < 1)
      return 0;
   size_t dialect = data[0] & 3;
   peer.set(STATUSES[(data[0] >> 2) & 7], std::string(reinterpret_cast<const char *>(data) + 1, size - 1));

   LLMProviderConfig config;
   config.name = L"fuzz";
   config.type = DIALECTS[dialect];
   snprintf(config.url, sizeof(config.url), "%s%s", peer.url().c_str(), CHAT_PATHS[dialect]);
   strcpy(config.model, "fuzz-model");
   config.timeout = 10;
   std::shared_ptr<LLMProvider> provider = CreateLLMProvider(config);

   json_t *messages = json_pack("[{s:s, s:s}]", "role", "user", "content", "hello");
   LLMTokenUsage usage;
   json_t *reply = provider->chat("You answer briefly.", messages, nullptr, &usage);
   json_decref(messages);
   if (reply == nullptr)
      return 0;
   if (!json_is_object(reply))
      abort();
   if (config.type == LLM_PROVIDER_ANTHROPIC)
   {
      json_t *calls = json_object_get(reply, "tool_calls");
      if (strcmp(json_string_value(json_object_get(reply, "role")), "assistant") != 0 || ((calls != nullptr) && !json_is_array(calls)))
         abort();
   }
   json_decref(reply);
   return 0;
}
