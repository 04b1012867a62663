// The Ollama dialect: the OpenAI message form with the context window sent
// as "num_ctx", since the service otherwise truncates to its own small
// default.
#include "llm-dialects.h"

#include <ovlog.h>

#include <cctype>
#include <cstring>

namespace
{
// Sends chats to an Ollama service and works out how large a context window to ask for.
// fetchModelLimits() prefers a "num_ctx" set in the model's parameters and otherwise uses the
// architecture's context length, up to a cap. chat() refreshes the limits, puts the resulting
// window into the request options and returns the reply's message without conversion.
const wchar_t OLLAMA_DEBUG_TAG[] = L"ai.prov.ollama";

// The "num_ctx" line of the model's parameter text: its value, 0 when the
// line says 0 or less, -1 when there is no such line.
int ContextWindowFromParameters(const char *parameters)
{
   // Null or empty text skips the loop and gives -1.
   for (const char *line = parameters; line != nullptr && *line != 0;)
   {
      while ((*line == ' ') || (*line == '\t'))
         line++;
      // The whitespace test rejects longer names that merely begin with "num_ctx". The cast
      // matters because isspace is undefined for negative char values.
      if ((strncmp(line, "num_ctx", 7) == 0) && isspace(static_cast<unsigned char>(line[7])))
      {
         long value = strtol(line + 8, nullptr, 10);
         return (value >= 1) ? static_cast<int>(value) : 0;
      }
      line = strchr(line, '\n');
      if (line != nullptr)
         line++;
   }
   return -1;
}
} // namespace

OllamaProvider::OllamaProvider(const LLMProviderConfig &config) : LLMProvider(config)
{
   ovlog_debug_tag(OLLAMA_DEBUG_TAG, 4, L"Created Ollama provider \"%ls\" (URL=%s, model=%s)", m_config.name.c_str(), m_config.url,
                   m_config.model);
}

bool OllamaProvider::fetchModelLimits(int *contextWindow, int *)
{
   json_t *request = json_object();
   json_object_set_new(request, "model", json_string(m_config.model));
   bool derived;
   json_t *info = requestModelInfo("/api/chat", "/api/show", request, OLLAMA_DEBUG_TAG, L"Cannot derive model information URL from chat URL %s",
                                   &derived);
   json_decref(request);
   if (info == nullptr)
      return !derived;
   // Both 0 and -1 fall through to the model information below.
   int fromParameters = ContextWindowFromParameters(json_string_value(json_object_get(info, "parameters")));
   if (fromParameters > 0)
   {
      *contextWindow = fromParameters;
   }
   else
   {
      json_t *modelInfo = json_object_get(info, "model_info");
      const char *architecture = json_string_value(json_object_get(modelInfo, "general.architecture"));
      if (architecture != nullptr)
      {
         // The key is named after the architecture: "llama" leads to "llama.context_length". A
         // length of 131072 is cut to 32768 and 8192 is kept, whereas an explicit "num_ctx" is not
         // capped. If no positive length is found, the output keeps its previous value.
         int64_t length = LLMJsonInteger(json_object_get(modelInfo, (std::string(architecture) + ".context_length").c_str()));
         if (length > 0)
            *contextWindow = static_cast<int>((length > 32768) ? 32768 : length);
      }
   }
   json_decref(info);
   return true;
}

json_t *OllamaProvider::chat(const char *systemPrompt, json_t *messages, json_t *tools, LLMTokenUsage *usage)
{
   updateModelLimits();
   json_t *request = buildBaseRequest();
   json_t *options = json_object();
   // Read after updateModelLimits() so that the window reflects what the service reported.
   json_object_set_new(options, "num_ctx", json_integer(getContextWindow(nullptr)));
   json_object_set_new(request, "options", options);
   AddChatCompletionMessages(request, systemPrompt, messages, tools);
   json_t *response = doHttpRequest(m_config.url, request);
   json_decref(request);
   if (response == nullptr)
   {
      recordFailure();
      return nullptr;
   }
   recordUsage(LLMJsonInteger(json_object_get(response, "prompt_eval_count")), LLMJsonInteger(json_object_get(response, "eval_count")),
               usage);
   json_t *message = json_object_get(response, "message");
   if (!json_is_object(message))
   {
      ovlog_debug_tag(OLLAMA_DEBUG_TAG, 5, L"Property \"message\" is missing in Ollama response");
      json_decref(response);
      return nullptr;
   }
   // The message is borrowed from the response; without its own reference, releasing the response
   // would free it before the caller gets it.
   json_incref(message);
   json_decref(response);
   return message;
}
