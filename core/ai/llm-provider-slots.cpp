// The provider slots: which provider serves which use of the assistant,
// filled in file order from the configuration's "/AI/Provider" entries.
// A provider no slot and no default reference keeps any longer is freed at
// once, as happens when later entries take over all its slots.
#include "ai-debug-tags.h"
#include "llm-dialects.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovunicode.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <strings.h>

namespace
{
// Ordered by name so listings are stable from run to run.
std::map<std::string, std::shared_ptr<LLMProvider>> s_slots;
// This is the fallback for every slot without a provider of its own. It can be null while s_slots
// is filled: with one entry whose Slots is "fast" and no DefaultProvider set, "fast" resolves and
// every other slot gives null.
std::shared_ptr<LLMProvider> s_defaultProvider;

struct ServiceDefaults
{
   const char *url;
   const char *model;
};

// The URL and model used where an entry leaves them empty. The default branch serves Ollama and
// expects it on this machine, so such an entry needs neither a URL nor a key.
ServiceDefaults DefaultsOf(uint32_t type)
{
   switch (type)
   {
      case LLM_PROVIDER_OPENAI:
         return {"https://api.openai.com/v1/chat/completions", "gpt-6-luna"};
      case LLM_PROVIDER_ANTHROPIC:
         return {"https://api.anthropic.com/v1/messages", "claude-sonnet-5-5"};
      case LLM_PROVIDER_MISTRAL:
         return {"https://api.mistral.ai/v1/chat/completions", "mistral-large-latest"};
      default:
         return {"http://127.0.0.1:11434/api/chat", "llama3.2"};
   }
}

// The comparison ignores case, so "OpenAI" and "openai" are one type. Any other text, an empty one
// included, gives Ollama. A missing Type is another case: ReadProviderConfig puts "openai" in its
// place before calling this.
uint32_t ParseProviderType(const wchar_t *text)
{
   if (wcscasecmp(text, L"openai") == 0)
      return LLM_PROVIDER_OPENAI;
   if (wcscasecmp(text, L"anthropic") == 0)
      return LLM_PROVIDER_ANTHROPIC;
   if (wcscasecmp(text, L"mistral") == 0)
      return LLM_PROVIDER_MISTRAL;
   return LLM_PROVIDER_OLLAMA;
}

// Converts into a fixed buffer. snprintf cuts a value that is too long and still ends it with a
// zero, and the "%s" keeps percent signs in the value from being read as a format.
void CopyUtf8(const wchar_t *value, char *buffer, size_t size)
{
   char *utf8 = UTF8StringFromWideString(value);
   snprintf(buffer, size, "%s", utf8);
   MemFree(utf8);
}

// Turns one configuration entry into a complete provider configuration. The type has to be read
// first, because the defaults for URL and model depend on it.
LLMProviderConfig ReadProviderConfig(const ConfigEntry &entry)
{
   LLMProviderConfig config;
   config.name = entry.getName();
   config.type = ParseProviderType(entry.getSubEntryValue(L"Type", 0, L"openai"));
   ServiceDefaults defaults = DefaultsOf(config.type);
   CopyUtf8(entry.getSubEntryValue(L"URL", 0, L""), config.url, sizeof(config.url));
   // An empty value counts as a missing one, so "URL =" also gets the default of the type. The
   // model below is treated the same way.
   if (config.url[0] == 0)
      snprintf(config.url, sizeof(config.url), "%s", defaults.url);
   CopyUtf8(entry.getSubEntryValue(L"Model", 0, L""), config.model, sizeof(config.model));
   if (config.model[0] == 0)
      snprintf(config.model, sizeof(config.model), "%s", defaults.model);
   // The token may be written encrypted, under the provider's name as login.
   char token[sizeof(config.apiKey)];
   CopyUtf8(entry.getSubEntryValue(L"Token", 0, L""), token, sizeof(token));
   char login[128];
   CopyUtf8(config.name.c_str(), login, sizeof(login));
   DecryptPasswordA(login, token, config.apiKey, sizeof(config.apiKey));
   // The -1 means "not configured": buildBaseRequest leaves a negative temperature or top_p out of
   // the request. A configured 0 is a real value and is sent.
   config.temperature = entry.getSubEntryValueAsDouble(L"Temperature", 0, -1);
   config.topP = entry.getSubEntryValueAsDouble(L"TopP", 0, -1);
   // Zero stands for "not set", and a negative size is brought to it. getContextWindow then goes
   // on to the size the service reported, or to the provider's default.
   config.contextSize = std::max(entry.getSubEntryValueAsInt(L"ContextSize", 0, 0), 0);
   config.maxOutputTokens = entry.getSubEntryValueAsInt(L"MaxOutputTokens", 0, 32768);
   // An explicit 0 or a negative number falls back to the same limit as a missing value, so the
   // limit is at least 1.
   if (config.maxOutputTokens < 1)
      config.maxOutputTokens = 32768;
   // In seconds, for the whole exchange, as doHttpRequest hands it to CURLOPT_TIMEOUT. For libcurl
   // a 0 there means no limit at all.
   config.timeout = entry.getSubEntryValueAsUInt(L"Timeout", 0, 180);
   config.verifySSL = entry.getSubEntryValueAsBoolean(L"VerifySSL", 0, true);
   return config;
}

// Splits at commas, trims blanks and tabs and drops empty elements: " chat, ,fast " gives "chat"
// and "fast". An empty text gives no slots, and such a provider survives AddProvider only if it
// becomes the default by its name.
std::vector<std::string> SplitSlots(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::vector<std::string> slots;
   std::stringstream stream(utf8);
   // The stream has made its own copy of the text, so the converted string can go before the first
   // read.
   MemFree(utf8);
   std::string element;
   while (std::getline(stream, element, ','))
   {
      size_t first = element.find_first_not_of(" \t");
      if (first == std::string::npos)
         continue;
      element = element.substr(first, element.find_last_not_of(" \t") - first + 1);
      // Slot names are cut to 63 bytes. A lookup has to use the cut name, since
      // GetLLMProviderOfSlot compares whole names.
      if (element.size() > 63)
         element.resize(63);
      slots.push_back(element);
   }
   return slots;
}

// Builds the provider of one entry, gives it its slots and then decides whether it becomes the
// default. The outcome depends on the order of the calls: a later entry takes over a slot it
// shares with an earlier one.
void AddProvider(const ConfigEntry &entry, const wchar_t *defaultName)
{
   std::shared_ptr<LLMProvider> provider = CreateLLMProvider(ReadProviderConfig(entry));
   const wchar_t *slotText = entry.getSubEntryValue(L"Slots", 0, L"default");
   std::vector<std::string> slots = SplitSlots(slotText);
   for (const std::string &slot : slots)
   {
      s_slots[slot] = provider;
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Registered provider \"%ls\" for slot \"%s\"", provider->getName().c_str(), slot.c_str());
   }
   // A provider named by DefaultProvider becomes the default wherever it stands in the file, and
   // without listing the "default" slot. Otherwise the first entry that lists "default" is taken.
   // With entries "a" and "b", both without Slots, "a" is the default, but DefaultProvider = B
   // makes it "b".
   bool named = (*defaultName != 0) && (wcscasecmp(defaultName, provider->getName().c_str()) == 0);
   bool claimsDefault = (s_defaultProvider == nullptr) && (std::find(slots.begin(), slots.end(), "default") != slots.end());
   if (named || claimsDefault)
   {
      s_defaultProvider = provider;
      s_slots["default"] = provider;
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Set default provider to \"%ls\"", provider->getName().c_str());
   }
   const LLMProviderConfig &config = provider->getConfig();
   // CreateLLMProvider builds an Ollama provider for a type it does not know, so the log says
   // "Ollama" there, where LLMProviderTypeName would say "Unknown".
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 3, L"Configured AI provider \"%ls\" (type=%s, model=%s, slots=%ls, verifySSL=%ls)",
                   provider->getName().c_str(), (config.type <= LLM_PROVIDER_MISTRAL) ? LLMProviderTypeName(config.type) : "Ollama",
                   config.model, slotText, config.verifySSL ? L"yes" : L"no");
}
} // namespace

// The type is the index into the array, so the names must stand in the order of the type
// constants, with LLM_PROVIDER_MISTRAL the highest. A new type needs its name here and the bound
// moved.
const char *LLMProviderTypeName(uint32_t type)
{
   static const char *const names[] = {"Ollama", "OpenAI", "Anthropic", "Mistral"};
   return (type <= LLM_PROVIDER_MISTRAL) ? names[type] : "Unknown";
}

const char *LLMContextWindowSourceName(LLMContextWindowSource source)
{
   switch (source)
   {
      case LLM_CONTEXT_WINDOW_CONFIGURATION:
         return "configuration";
      case LLM_CONTEXT_WINDOW_PROVIDER_API:
         return "provider API";
      case LLM_CONTEXT_WINDOW_DEFAULT:
         return "default";
      default:
         return "unknown";
   }
}

// Gives a usable object for every type value: one outside the known four is logged and served as
// Ollama, so callers need no check for null.
std::shared_ptr<LLMProvider> CreateLLMProvider(const LLMProviderConfig &config)
{
   switch (config.type)
   {
      case LLM_PROVIDER_OPENAI:
         return std::make_shared<OpenAIProvider>(config);
      case LLM_PROVIDER_ANTHROPIC:
         return std::make_shared<AnthropicProvider>(config);
      case LLM_PROVIDER_MISTRAL:
         return std::make_shared<MistralProvider>(config);
      case LLM_PROVIDER_OLLAMA:
         return std::make_shared<OllamaProvider>(config);
      default:
         ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 3, L"Unknown provider type %d, defaulting to Ollama", static_cast<int>(config.type));
         return std::make_shared<OllamaProvider>(config);
   }
}

// Replaces the whole set of providers. The old ones are dropped before the new entries are read,
// so a configuration without provider entries leaves no provider at all.
void ConfigureLLMProviders(const Config &config)
{
   ResetLLMProviders();
   const wchar_t *defaultName = config.getValue(L"/AI/DefaultProvider", L"");
   std::unique_ptr<ObjectArray<ConfigEntry>> entries = config.getSubEntries(L"/AI/Provider");
   if (entries == nullptr)
      return;
   for (int i = 0; i < entries->size(); i++)
      AddProvider(*entries->get(i), defaultName);
}

// Drops only the references held here. A caller that still holds a provider keeps it alive until
// its own pointer goes.
void ResetLLMProviders()
{
   s_slots.clear();
   s_defaultProvider.reset();
}

// Strict lookup: null when nobody claimed the slot. The slot must not be null, and its case
// matters, unlike that of provider names in DefaultProvider.
std::shared_ptr<LLMProvider> GetLLMProviderOfSlot(const char *slot)
{
   auto it = s_slots.find(slot);
   return (it != s_slots.end()) ? it->second : nullptr;
}

// Lookup with fallback: a slot nobody claimed is served by the default provider. Null comes back
// only when there is no default either.
std::shared_ptr<LLMProvider> GetLLMProviderForSlot(const char *slot)
{
   std::shared_ptr<LLMProvider> provider = GetLLMProviderOfSlot(slot);
   return (provider != nullptr) ? provider : s_defaultProvider;
}

std::shared_ptr<LLMProvider> GetDefaultLLMProvider()
{
   return s_defaultProvider;
}

// Turns the slot map around, one element per provider. With a and c held by P and b by Q, the
// result is P with a and c, then Q with b: providers come in the order of their first slot name.
std::vector<LLMProviderSlots> GetLLMProvidersWithSlots()
{
   std::vector<LLMProviderSlots> result;
   for (const auto &slot : s_slots)
   {
      // Providers are told apart by object and not by name, so two entries with equal names stay
      // two elements.
      auto it = std::find_if(result.begin(), result.end(), [&](const LLMProviderSlots &p) { return p.provider == slot.second; });
      if (it == result.end())
         result.push_back({slot.second, {slot.first}});
      else
         it->slots.push_back(slot.first);
   }
   return result;
}

std::string GetLLMProviderStatsAsJson()
{
   json_t *list = json_array();
   for (const LLMProviderSlots &entry : GetLLMProvidersWithSlots())
   {
      const LLMProvider &provider = *entry.provider;
      LLMContextWindowSource source;
      int window = provider.getContextWindow(&source);
      char *name = UTF8StringFromWideString(provider.getName().c_str());
      json_t *item = json_object();
      json_object_set_new(item, "name", json_string(name));
      MemFree(name);
      json_object_set_new(item, "type", json_string(LLMProviderTypeName(provider.getConfig().type)));
      json_object_set_new(item, "model", json_string(provider.getConfig().model));
      // A window of 0 means the size is unknown and is written as null, so that a reader does not
      // take it for a real size.
      json_object_set_new(item, "contextWindow", (window > 0) ? json_integer(window) : json_null());
      json_object_set_new(item, "contextWindowSource", json_string(LLMContextWindowSourceName(source)));
      // Failed requests are part of this number, as recordFailure counts both: 10 total with 2
      // failed means 8 succeeded.
      json_object_set_new(item, "totalRequests", json_integer(static_cast<json_int_t>(provider.getRequests())));
      json_object_set_new(item, "inputTokens", json_integer(static_cast<json_int_t>(provider.getInputTokens())));
      json_object_set_new(item, "outputTokens", json_integer(static_cast<json_int_t>(provider.getOutputTokens())));
      json_object_set_new(item, "failedRequests", json_integer(static_cast<json_int_t>(provider.getFailures())));
      json_array_append_new(list, item);
   }
   // json_dumps hands over a malloc'ed string, which is copied into the result and then released
   // with free. Without providers the text is "[]".
   char *text = json_dumps(list, JSON_COMPACT);
   std::string result = text;
   free(text);
   json_decref(list);
   return result;
}
