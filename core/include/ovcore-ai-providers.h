// The AI assistant's clients of large-language-model services and the named
// slots through which every user of the assistant reaches one. A provider
// sends one request per call in its service's dialect and counts requests,
// tokens and failures; the slots are filled once at start-up from the
// configuration file's "/AI" section and read without a lock afterwards.
//
// Thread-safety: chat, the counters and the slot lookups from any thread;
// the slots are written only by the start-up (ConfigureLLMProviders).
#pragma once

#include <ovjson.h>
#include <ovmutex.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class Config;
struct curl_slist;

enum LLMProviderType : uint32_t
{
   LLM_PROVIDER_OLLAMA = 0,
   LLM_PROVIDER_OPENAI = 1,
   LLM_PROVIDER_ANTHROPIC = 2,
   LLM_PROVIDER_MISTRAL = 3
};

enum LLMContextWindowSource
{
   LLM_CONTEXT_WINDOW_NONE = 0,
   LLM_CONTEXT_WINDOW_CONFIGURATION = 1,
   LLM_CONTEXT_WINDOW_PROVIDER_API = 2,
   LLM_CONTEXT_WINDOW_DEFAULT = 3
};

// A reply body above this size is refused: a service cannot make the
// server hold an unbounded answer.
constexpr size_t LLM_MAX_RESPONSE_SIZE = 16 * 1024 * 1024;

struct LLMProviderConfig
{
   std::wstring name;
   uint32_t type = LLM_PROVIDER_OPENAI;
   char url[256] = "";
   char model[64] = "";
   char apiKey[256] = "";
   double temperature = -1;
   double topP = -1;
   int32_t contextSize = 0;
   int32_t maxOutputTokens = 32768;
   uint32_t timeout = 180;
   bool verifySSL = true;
};

struct LLMTokenUsage
{
   int64_t inputTokens = 0;
   int64_t outputTokens = 0;
};

class LLMProvider
{
 public:
   explicit LLMProvider(const LLMProviderConfig &config);
   LLMProvider(const LLMProvider &) = delete;
   LLMProvider &operator=(const LLMProvider &) = delete;

   virtual bool fetchModelLimits(int *contextWindow, int *maxOutputTokens);
   virtual int getDefaultContextWindow() const { return 0; }
   virtual curl_slist *buildHttpHeaders() const;
   virtual ~LLMProvider() = default;
   // One request and reply: a new assistant message in the internal form,
   // or null. usage (may be null) receives this request's token counts.
   virtual json_t *chat(const char *systemPrompt, json_t *messages, json_t *tools, LLMTokenUsage *usage) = 0;

   const std::wstring &getName() const { return m_config.name; }
   const LLMProviderConfig &getConfig() const { return m_config; }
   int getContextWindow(LLMContextWindowSource *source) const;
   int getReportedMaxOutputTokens() const { return m_reportedMaxOutputTokens; }
   bool wereLimitsRequested() const { return m_lastLimitsAttempt != 0; }
   // False when its URL is not an http or https URL, or when the key would
   // travel in the clear to another host: such a provider refuses every
   // request.
   bool isKeyTransportSafe() const { return m_keyTransportSafe; }

   uint64_t getRequests() const { return m_requests; }
   uint64_t getInputTokens() const { return m_inputTokens; }
   uint64_t getOutputTokens() const { return m_outputTokens; }
   uint64_t getFailures() const { return m_failures; }

   json_t *doHttpRequest(const char *url, json_t *request);
   json_t *buildBaseRequest() const;
   std::string buildEndpointUrl(const char *suffix, const char *replacement) const;
   static int getContextWindowFromModelInfo(json_t *info);
   void updateModelLimits();
   void recordUsage(int64_t inputTokens, int64_t outputTokens, LLMTokenUsage *usage);
   void recordFailure();
   // The service's model information from the chat URL with its suffix
   // replaced: a POST of body, or a GET without one. Null with *derived
   // false (logged under the tag with underivedMessage, which takes the chat
   // URL) when the chat URL does not end with the suffix; null with
   // *derived true when the request failed.
   json_t *requestModelInfo(const char *suffix, const std::string &replacement, json_t *body, const wchar_t *tag,
                            const wchar_t *underivedMessage, bool *derived);

 protected:
   LLMProviderConfig m_config;

 private:
   std::atomic<uint64_t> m_requests{0};
   std::atomic<uint64_t> m_inputTokens{0};
   std::atomic<uint64_t> m_outputTokens{0};
   std::atomic<uint64_t> m_failures{0};
   Mutex m_limitsLock;
   std::atomic<time_t> m_lastLimitsAttempt{0};
   bool m_limitsFetched = false;
   std::atomic<int> m_reportedContextWindow{0};
   std::atomic<int> m_reportedMaxOutputTokens{0};
   bool m_keyTransportSafe;
};

// An integer member read leniently: a JSON integer, a numeric text in any
// base, or true (1); 0 otherwise.
int64_t LLMJsonInteger(json_t *value);

std::shared_ptr<LLMProvider> CreateLLMProvider(const LLMProviderConfig &config);
const char *LLMProviderTypeName(uint32_t type);
const char *LLMContextWindowSourceName(LLMContextWindowSource source);

// Reads "/AI/DefaultProvider" and every "/AI/Provider" entry of the file
// into the slots, replacing what start-up set before.
void ConfigureLLMProviders(const Config &config);
// Empties the slots and the default provider.
void ResetLLMProviders();
// The provider of the slot (exact name), else the default provider; null when neither.
std::shared_ptr<LLMProvider> GetLLMProviderForSlot(const char *slot);
// Only the slot's own provider, no fallback.
std::shared_ptr<LLMProvider> GetLLMProviderOfSlot(const char *slot);
std::shared_ptr<LLMProvider> GetDefaultLLMProvider();
// Distinct providers in slot order, with the slots that name each.
struct LLMProviderSlots
{
   std::shared_ptr<LLMProvider> provider;
   std::vector<std::string> slots;
};
std::vector<LLMProviderSlots> GetLLMProvidersWithSlots();

// The calling thread's collector of token counts (null: none); returns the previous one.
LLMTokenUsage *SetLLMTokenUsageCollector(LLMTokenUsage *collector);
// The "get-ai-provider-stats" text: a JSON array, one object per provider.
std::string GetLLMProviderStatsAsJson();
