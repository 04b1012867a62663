// The prompt-injection check and the removal of the reasoning blocks that
// some models put before their answer.
#include "ai-debug-tags.h"
#include "ovcore-ai-guard.h"
#include "ovcore-ai-providers.h"

#include <ovlog.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
// Atomic because the switch can be changed while other threads are running checks.
std::atomic<bool> s_guardEnabled{true};

// Tolerates the forms models use for a number: "85%" gives 85 through strtol, "high" gives 0, and
// a missing value or a fraction such as 0.9 gives the middle value 50. The result is not clamped
// to 0-100.
int VerdictConfidence(json_t *value)
{
   if (value == nullptr)
      return 50;
   if (json_is_string(value))
      return static_cast<int>(strtol(json_string_value(value), nullptr, 0));
   if (json_is_integer(value))
      return static_cast<int>(json_integer_value(value));
   if (json_is_boolean(value))
      return json_is_true(value) ? 1 : 0;
   return 50;
}

const char *FindNoCase(const char *text, const char *what)
{
   size_t length = strlen(what);
   for (; *text != 0; text++)
      if (strncasecmp(text, what, length) == 0)
         return text;
   return nullptr;
}
} // namespace

void SetPromptInjectionGuardEnabled(bool enabled)
{
   s_guardEnabled = enabled;
}

// Cuts out each pair of tags with its content, then leading white space: "<think>x</think> Yes"
// becomes "Yes". An opening tag without a closing one stays, along with the text after it. The
// caller must free() the result, which is null only for null input or failed allocation.
char *RemoveAIReasoningBlocks(const char *text)
{
   if (text == nullptr)
      return nullptr;
   std::string result;
   const char *cursor = text;
   while (true)
   {
      const char *open = FindNoCase(cursor, "<think>");
      // The search resumes 7 characters on, past "<think>"; the 8 added below is the length of
      // "</think>".
      const char *close = (open != nullptr) ? FindNoCase(open + 7, "</think>") : nullptr;
      if (close == nullptr)
      {
         result.append(cursor);
         break;
      }
      result.append(cursor, open);
      cursor = close + 8;
   }
   size_t start = result.find_first_not_of(" \t\r\n");
   return strdup((start != std::string::npos) ? result.c_str() + start : "");
}

// A path that ends without a verdict returns the result as constructed, so a provider failure does
// not block the caller.
PromptInjectionCheckResult CheckPromptInjection(const char *classifierPrompt, const char *content)
{
   PromptInjectionCheckResult result;
   if (!s_guardEnabled)
      return result;
   std::shared_ptr<LLMProvider> provider = GetLLMProviderOfSlot("guard");
   if (provider == nullptr)
      provider = GetLLMProviderOfSlot("fast");
   if (provider == nullptr)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Prompt injection guard: no guard or fast provider configured, skipping check");
      return result;
   }
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 6, L"Prompt injection guard: checking content using provider \"%ls\"", provider->getName().c_str());

   json_t *messages = json_array();
   json_t *message = json_object();
   json_object_set_new(message, "role", json_string("user"));
   json_object_set_new(message, "content", json_string(content));
   json_array_append_new(messages, message);
   json_t *reply = provider->chat(classifierPrompt, messages, nullptr, nullptr);
   json_decref(messages);
   if (reply == nullptr)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Prompt injection guard: provider returned null response, failing open");
      return result;
   }
   const char *replyText = json_string_value(json_object_get(reply, "content"));
   if (!json_is_object(reply) || (replyText == nullptr))
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Prompt injection guard: no content in response, failing open");
      json_decref(reply);
      return result;
   }
   // replyText points into reply, so the cleaned copy has to be made before reply is released.
   char *text = RemoveAIReasoningBlocks(replyText);
   json_decref(reply);
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 7, L"Prompt injection guard raw response: %hs", text);
   // Starting at the first brace skips a lead-in, and JSON_DISABLE_EOF_CHECK ignores what follows
   // the object, so 'Sure: {"injection": false} Done.' still parses.
   const char *start = strchr(text, '{');
   if (start == nullptr)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Prompt injection guard: no JSON object found in response, failing open");
      free(text);
      return result;
   }
   json_error_t error;
   json_t *verdict = json_loads(start, JSON_DISABLE_EOF_CHECK, &error);
   free(text);
   if (verdict == nullptr)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Prompt injection guard: failed to parse JSON response (%hs), failing open", error.text);
      return result;
   }
   // Only the JSON value true counts; the string "true" or the number 1 does not.
   if (json_is_true(json_object_get(verdict, "injection")))
   {
      result.injection = true;
      result.confidence = VerdictConfidence(json_object_get(verdict, "confidence"));
      const char *reason = json_string_value(json_object_get(verdict, "reason"));
      result.reason = (reason != nullptr) ? reason : "unspecified";
   }
   json_decref(verdict);
   return result;
}
