// The Anthropic dialect: the system prompt goes apart, tool calls and their
// results become content blocks, and the results of one assistant turn share
// one user message, as the service requires.
#include "llm-dialects.h"

#include <ovlog.h>

#include <curl/curl.h>

#include <cstring>

namespace
{
// Translates between internal chat messages in OpenAI's form and content blocks, and sends the
// result over HTTP. chat() refreshes the model limits, builds the request through ConvertMessages
// and ConvertTools, sends it, records the token usage and hands the "content" array to
// ConvertReply. The helpers keep no state; they pass jansson values, whose reference counts decide
// when each is freed. A message from ConvertReply can go back into a later conversation, where
// AssistantWithToolCalls or PlainMessage converts it again.
const wchar_t ANTHROPIC_DEBUG_TAG[] = L"ai.prov.anthropic";

// A null value fails jansson's type check, so a missing member gives the fallback too. The string
// belongs to the JSON value and must not be used after that value is freed.
const char *TextOr(json_t *value, const char *fallback)
{
   return json_is_string(value) ? json_string_value(value) : fallback;
}

// The caller owns one reference to the result on every path: the same object with its count
// raised, an object parsed from text, or a new empty one.
json_t *ToolInput(json_t *arguments)
{
   if (json_is_object(arguments))
      return json_incref(arguments);
   if (json_is_string(arguments))
   {
      // The text {"a":1} becomes an object, while [1] parses as an array and is replaced by an
      // empty object.
      json_t *parsed = json_loads(json_string_value(arguments), 0, nullptr);
      if (json_is_object(parsed))
         return parsed;
      // json_decref ignores null, so text that failed to parse needs no case of its own.
      json_decref(parsed);
   }
   return json_object();
}

json_t *AssistantWithToolCalls(json_t *message, json_t *calls)
{
   json_t *blocks = json_array();
   const char *text = TextOr(json_object_get(message, "content"), "");
   // Null or empty content adds no text block, which is what happens to a ConvertReply message
   // that holds tool calls alone.
   if (*text != 0)
   {
      json_t *block = json_object();
      json_object_set_new(block, "type", json_string("text"));
      json_object_set_new(block, "text", json_string(text));
      json_array_append_new(blocks, block);
   }
   for (size_t i = 0; i < json_array_size(calls); i++)
   {
      json_t *call = json_array_get(calls, i);
      json_t *function = json_object_get(call, "function");
      if (!json_is_object(function))
         continue;
      json_t *block = json_object();
      json_object_set_new(block, "type", json_string("tool_use"));
      // The id is borrowed from the call, so json_object_set must add a reference; the "_new" form
      // would take over one that the conversation still owns.
      if (json_is_string(json_object_get(call, "id")))
         json_object_set(block, "id", json_object_get(call, "id"));
      if (json_is_string(json_object_get(function, "name")))
         json_object_set(block, "name", json_object_get(function, "name"));
      json_object_set_new(block, "input", ToolInput(json_object_get(function, "arguments")));
      json_array_append_new(blocks, block);
   }
   json_t *result = json_object();
   json_object_set_new(result, "role", json_string("assistant"));
   json_object_set_new(result, "content", blocks);
   return result;
}

// Content is a string here, never an array. AppendToolResult depends on this to tell an ordinary
// user turn from a message that carries tool results.
json_t *PlainMessage(const char *role, json_t *content)
{
   json_t *result = json_object();
   json_object_set_new(result, "role", json_string(role));
   json_object_set_new(result, "content", json_string(TextOr(content, "")));
   return result;
}

// With calls A and B answered by two "tool" messages in a row, the first makes a user message with
// one block and the second adds its block to that message. Any other converted message between
// them starts a new carrier.
void AppendToolResult(json_t *list, json_t *message)
{
   json_t *block = json_object();
   json_object_set_new(block, "type", json_string("tool_result"));
   json_object_set_new(block, "tool_use_id", json_string(TextOr(json_object_get(message, "tool_call_id"), "")));
   json_object_set_new(block, "content", json_string(TextOr(json_object_get(message, "content"), "")));
   // For an empty list the index wraps to the largest size_t; json_array_get returns null for it,
   // and a new carrier is made.
   json_t *last = json_array_get(list, json_array_size(list) - 1);
   if ((last != nullptr) && (strcmp(TextOr(json_object_get(last, "role"), ""), "user") == 0) &&
       json_is_array(json_object_get(last, "content")))
   {
      json_array_append_new(json_object_get(last, "content"), block);
      return;
   }
   json_t *carrier = json_object();
   json_object_set_new(carrier, "role", json_string("user"));
   json_t *content = json_array();
   json_array_append_new(content, block);
   json_object_set_new(carrier, "content", content);
   json_array_append_new(list, carrier);
}

// Keeps the order of the conversation and returns a new list. Messages with a role other than
// user, assistant or tool are left out, so a "system" entry here does not reach the service; the
// system prompt is a separate argument of chat().
json_t *ConvertMessages(json_t *messages)
{
   json_t *list = json_array();
   for (size_t i = 0; i < json_array_size(messages); i++)
   {
      json_t *message = json_array_get(messages, i);
      std::string role = TextOr(json_object_get(message, "role"), "");
      json_t *calls = json_object_get(message, "tool_calls");
      if (role == "user")
         json_array_append_new(list, PlainMessage("user", json_object_get(message, "content")));
      else if ((role == "assistant") && (json_array_size(calls) > 0))
         json_array_append_new(list, AssistantWithToolCalls(message, calls));
      else if (role == "assistant")
         json_array_append_new(list, PlainMessage("assistant", json_object_get(message, "content")));
      else if (role == "tool")
         AppendToolResult(list, message);
   }
   return list;
}

// Lifts each definition out of its "function" wrapper and renames "parameters" to "input_schema".
// Null tools give an empty list, since jansson reports size 0 for null.
json_t *ConvertTools(json_t *tools)
{
   json_t *list = json_array();
   for (size_t i = 0; i < json_array_size(tools); i++)
   {
      json_t *function = json_object_get(json_array_get(tools, i), "function");
      if (!json_is_object(function))
         continue;
      json_t *tool = json_object();
      if (json_is_string(json_object_get(function, "name")))
         json_object_set(tool, "name", json_object_get(function, "name"));
      if (json_is_string(json_object_get(function, "description")))
         json_object_set(tool, "description", json_object_get(function, "description"));
      if (json_is_object(json_object_get(function, "parameters")))
         json_object_set(tool, "input_schema", json_object_get(function, "parameters"));
      json_array_append_new(list, tool);
   }
   return list;
}

// The reply's blocks in the internal message form: texts joined by line
// feeds (null when none), tool_use blocks as tool calls.
json_t *ConvertReply(json_t *content)
{
   // Texts and calls are gathered apart, so their relative order is lost: text "a", a tool call,
   // then text "b" gives content "a\nb" and one call.
   std::string text;
   bool hasText = false;
   json_t *calls = json_array();
   for (size_t i = 0; i < json_array_size(content); i++)
   {
      json_t *block = json_array_get(content, i);
      std::string type = TextOr(json_object_get(block, "type"), "");
      if (type == "text")
      {
         const char *part = TextOr(json_object_get(block, "text"), "");
         // Skipping empty parts keeps stray line feeds out, and a reply with nothing but empty
         // texts still gets null content.
         if (*part == 0)
            continue;
         if (hasText)
            text.append("\n");
         text.append(part);
         hasText = true;
      }
      else if (type == "tool_use")
      {
         json_t *call = json_object();
         if (json_is_string(json_object_get(block, "id")))
            json_object_set(call, "id", json_object_get(block, "id"));
         json_object_set_new(call, "type", json_string("function"));
         json_t *function = json_object();
         if (json_is_string(json_object_get(block, "name")))
            json_object_set(function, "name", json_object_get(block, "name"));
         json_t *input = json_object_get(block, "input");
         // Arguments stay an object instead of JSON text, a form that ToolInput accepts when the
         // message is sent again. The count is raised because json_object_set_new takes over a
         // reference.
         json_object_set_new(function, "arguments", json_is_object(input) ? json_incref(input) : json_object());
         json_object_set_new(call, "function", function);
         json_array_append_new(calls, call);
      }
   }
   json_t *message = json_object();
   json_object_set_new(message, "role", json_string("assistant"));
   json_object_set_new(message, "content", hasText ? json_string(text.c_str()) : json_null());
   // "tool_calls" is absent rather than empty when nothing was called. Attaching adds a second
   // reference, so the release below is right in both cases.
   if (json_array_size(calls) > 0)
      json_object_set(message, "tool_calls", calls);
   json_decref(calls);
   return message;
}
} // namespace

AnthropicProvider::AnthropicProvider(const LLMProviderConfig &config) : LLMProvider(config)
{
   ovlog_debug_tag(ANTHROPIC_DEBUG_TAG, 4, L"Created Anthropic provider \"%ls\" (URL=%s, model=%s)", m_config.name.c_str(), m_config.url,
                   m_config.model);
}

// curl_slist_append copies its string, so the temporary holding the key may go at the end of the
// statement. Without a key that header is omitted.
curl_slist *AnthropicProvider::buildHttpHeaders() const
{
   curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
   if (m_config.apiKey[0] != 0)
      headers = curl_slist_append(headers, (std::string("x-api-key: ") + m_config.apiKey).c_str());
   return curl_slist_append(headers, "anthropic-version: 2023-06-01");
}

bool AnthropicProvider::fetchModelLimits(int *contextWindow, int *maxOutputTokens)
{
   bool derived;
   json_t *info = requestModelInfo("/messages", std::string("/models/") + m_config.model, nullptr, ANTHROPIC_DEBUG_TAG,
                                   L"Cannot derive model information URL from messages URL %s", &derived);
   // True when no URL could be derived, false when one was derived but no information came back.
   // Both outputs stay untouched in either case.
   if (info == nullptr)
      return !derived;
   *contextWindow = static_cast<int>(LLMJsonInteger(json_object_get(info, "max_input_tokens")));
   *maxOutputTokens = static_cast<int>(LLMJsonInteger(json_object_get(info, "max_tokens")));
   json_decref(info);
   return true;
}

json_t *AnthropicProvider::chat(const char *systemPrompt, json_t *messages, json_t *tools, LLMTokenUsage *usage)
{
   // Must come before getReportedMaxOutputTokens() so that the limit read below is the refreshed
   // one.
   updateModelLimits();
   json_t *request = buildBaseRequest();
   int reported = getReportedMaxOutputTokens();
   // The smaller limit wins, and a reported value of 0 or less counts as unknown: configured 8192
   // with reported 4096 sends 4096, with reported 0 it sends 8192.
   json_object_set_new(request, "max_tokens",
                       json_integer(((reported > 0) && (reported < m_config.maxOutputTokens)) ? reported : m_config.maxOutputTokens));
   if ((systemPrompt != nullptr) && (*systemPrompt != 0))
      json_object_set_new(request, "system", json_string(systemPrompt));
   json_object_set_new(request, "messages", ConvertMessages(messages));
   json_t *convertedTools = ConvertTools(tools);
   if (json_array_size(convertedTools) > 0)
      json_object_set(request, "tools", convertedTools);
   json_decref(convertedTools);

   json_t *response = doHttpRequest(m_config.url, request);
   json_decref(request);
   if (response == nullptr)
   {
      recordFailure();
      return nullptr;
   }
   // Usage is recorded before the content is checked, so an answer that turns out unusable still
   // counts its tokens.
   json_t *tokens = json_object_get(response, "usage");
   recordUsage(LLMJsonInteger(json_object_get(tokens, "input_tokens")), LLMJsonInteger(json_object_get(tokens, "output_tokens")), usage);
   json_t *content = json_object_get(response, "content");
   if (!json_is_array(content))
   {
      ovlog_debug_tag(ANTHROPIC_DEBUG_TAG, 5, L"Property \"content\" is missing or not an array in Anthropic response");
      json_decref(response);
      return nullptr;
   }
   // The message has to be built before the response is released, since the content array belongs
   // to the response.
   json_t *message = ConvertReply(content);
   json_decref(response);
   return message;
}
