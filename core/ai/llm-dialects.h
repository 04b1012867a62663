// The four provider classes, one per service dialect, and the request parts
// the dialects that take OpenAI's message form share.
#pragma once

#include "ovcore-ai-providers.h"

class OpenAIProvider : public LLMProvider
{
 public:
   explicit OpenAIProvider(const LLMProviderConfig &config);
   bool fetchModelLimits(int *contextWindow, int *maxOutputTokens) override;
   json_t *chat(const char *systemPrompt, json_t *messages, json_t *tools, LLMTokenUsage *usage) override;
};

class MistralProvider : public LLMProvider
{
 public:
   explicit MistralProvider(const LLMProviderConfig &config);
   bool fetchModelLimits(int *contextWindow, int *maxOutputTokens) override;
   json_t *chat(const char *systemPrompt, json_t *messages, json_t *tools, LLMTokenUsage *usage) override;
};

class OllamaProvider : public LLMProvider
{
 public:
   explicit OllamaProvider(const LLMProviderConfig &config);
   bool fetchModelLimits(int *contextWindow, int *maxOutputTokens) override;
   int getDefaultContextWindow() const override { return 32768; }
   json_t *chat(const char *systemPrompt, json_t *messages, json_t *tools, LLMTokenUsage *usage) override;
};

class AnthropicProvider : public LLMProvider
{
 public:
   explicit AnthropicProvider(const LLMProviderConfig &config);
   bool fetchModelLimits(int *contextWindow, int *maxOutputTokens) override;
   curl_slist *buildHttpHeaders() const override;
   json_t *chat(const char *systemPrompt, json_t *messages, json_t *tools, LLMTokenUsage *usage) override;
};

// Adds "messages" (the system prompt first when not empty, then the
// conversation as it is) and "tools" (only when there is one) to a request.
void AddChatCompletionMessages(json_t *request, const char *systemPrompt, json_t *messages, json_t *tools);
