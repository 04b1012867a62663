// The OpenAI and Mistral dialects: the conversation goes as it is in a
// "messages" array and the reply is the first choice's message; they differ
// only in how the model's limits are asked for.
#include "llm-dialects.h"

#include <ovlog.h>

#include <cstring>

namespace
{
// The shared request of both dialects; a reply without a first choice
// still counts its usage.
json_t *ChatCompletion(LLMProvider *provider, const wchar_t *tag, const char *serviceName, const char *systemPrompt, json_t *messages,
                       json_t *tools, LLMTokenUsage *usage)
{
   // Refreshing the limits comes before the request is built, as in the other dialects.
   provider->updateModelLimits();
   json_t *request = provider->buildBaseRequest();
   AddChatCompletionMessages(request, systemPrompt, messages, tools);
   json_t *response = provider->doHttpRequest(provider->getConfig().url, request);
   json_decref(request);
   if (response == nullptr)
   {
      // Only a request that yields no response is recorded as a failure; a response without a
      // usable message returns null too, but has its usage recorded instead.
      provider->recordFailure();
      return nullptr;
   }
   json_t *tokens = json_object_get(response, "usage");
   provider->recordUsage(LLMJsonInteger(json_object_get(tokens, "prompt_tokens")), LLMJsonInteger(json_object_get(tokens, "completion_tokens")),
                         usage);
   // jansson's getters return null for null or a wrong type, so a missing "choices", an empty
   // array and a choice without a message all end in the one check below.
   json_t *message = json_object_get(json_array_get(json_object_get(response, "choices"), 0), "message");
   if (!json_is_object(message))
   {
      ovlog_debug_tag(tag, 5, L"Property \"choices[0].message\" is missing in %s response", serviceName);
      json_decref(response);
      return nullptr;
   }
   // Taking a reference first keeps the message alive when the response that contains it is freed;
   // the caller then owns it.
   json_incref(message);
   json_decref(response);
   return message;
}
} // namespace

// The caller keeps its references to the messages and tools.
void AddChatCompletionMessages(json_t *request, const char *systemPrompt, json_t *messages, json_t *tools)
{
   json_t *list = json_array();
   if ((systemPrompt != nullptr) && (*systemPrompt != 0))
   {
      json_t *system = json_object();
      json_object_set_new(system, "role", json_string("system"));
      json_object_set_new(system, "content", json_string(systemPrompt));
      json_array_append_new(list, system);
   }
   size_t count = json_array_size(messages);
   // Appending adds a reference to each message instead of copying it, so the request shares them
   // with the conversation and must not alter them.
   for (size_t i = 0; i < count; i++)
      json_array_append(list, json_array_get(messages, i));
   json_object_set_new(request, "messages", list);
   // json_array_size gives 0 for null, so a null and an empty tool list both leave the member out.
   if (json_array_size(tools) > 0)
      json_object_set(request, "tools", tools);
}

OpenAIProvider::OpenAIProvider(const LLMProviderConfig &config) : LLMProvider(config)
{
   ovlog_debug_tag(L"ai.prov.openai", 4, L"Created OpenAI provider \"%ls\" (URL=%s, model=%s)", m_config.name.c_str(), m_config.url,
                   m_config.model);
}

bool OpenAIProvider::fetchModelLimits(int *contextWindow, int *)
{
   bool derived;
   json_t *list = requestModelInfo("/chat/completions", "/models", nullptr, L"ai.prov.openai", L"Cannot derive model list URL from chat URL %s",
                                   &derived);
   // An underivable URL gives true, a derived one without an answer gives false.
   if (list == nullptr)
      return !derived;
   json_t *models = json_object_get(list, "data");
   for (size_t i = 0; i < json_array_size(models); i++)
   {
      json_t *id = json_object_get(json_array_get(models, i), "id");
      // The list covers many models, so the configured name must match an id exactly, case
      // included. With no match the output is left alone and the result is still true.
      if (json_is_string(id) && (strcmp(json_string_value(id), m_config.model) == 0))
      {
         *contextWindow = getContextWindowFromModelInfo(json_array_get(models, i));
         break;
      }
   }
   // Releases the borrowed entries as well, so the window has to be read from the matching entry
   // before this.
   json_decref(list);
   return true;
}

json_t *OpenAIProvider::chat(const char *systemPrompt, json_t *messages, json_t *tools, LLMTokenUsage *usage)
{
   return ChatCompletion(this, L"ai.prov.openai", "OpenAI", systemPrompt, messages, tools, usage);
}

MistralProvider::MistralProvider(const LLMProviderConfig &config) : LLMProvider(config)
{
   ovlog_debug_tag(L"ai.prov.mistral", 4, L"Created Mistral provider \"%ls\" (URL=%s, model=%s)", m_config.name.c_str(), m_config.url,
                   m_config.model);
}

bool MistralProvider::fetchModelLimits(int *contextWindow, int *)
{
   bool derived;
   // Asks about one model by name, so no search through a list is needed as in the OpenAI variant.
   json_t *info = requestModelInfo("/chat/completions", std::string("/models/") + m_config.model, nullptr, L"ai.prov.mistral",
                                   L"Cannot derive model information URL from chat URL %s", &derived);
   if (info == nullptr)
      return !derived;
   *contextWindow = getContextWindowFromModelInfo(info);
   json_decref(info);
   return true;
}

json_t *MistralProvider::chat(const char *systemPrompt, json_t *messages, json_t *tools, LLMTokenUsage *usage)
{
   return ChatCompletion(this, L"ai.prov.mistral", "Mistral", systemPrompt, messages, tools, usage);
}
