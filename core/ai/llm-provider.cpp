// The part of every language-model provider that does not depend on its
// service's dialect: one HTTP exchange per request over its own libcurl
// handle, the base request, the model-limit refresh and usage accounting.
#include "ai-debug-tags.h"
#include "ovcore-ai-providers.h"
#include "ovcore-ai-usage.h"

#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovversion.h>

#include <curl/curl.h>

#include <cstring>

namespace
{
// In seconds. After a failed attempt updateModelLimits leaves the service alone for ten minutes.
constexpr time_t MODEL_LIMITS_RETRY_INTERVAL = 600;

// Totals of the whole process. They live outside the provider objects, so ResetLLMProviders and a
// new configuration do not set them back.
std::atomic<uint64_t> s_totalRequests{0};
std::atomic<uint64_t> s_totalInputTokens{0};
std::atomic<uint64_t> s_totalOutputTokens{0};
std::atomic<uint64_t> s_totalFailures{0};
// One per thread, and not owned: whoever sets it must take it out again before the object it
// points to goes away. Usage recorded on another thread does not reach it.
thread_local LLMTokenUsage *t_usageCollector = nullptr;

// The overflow flag tells a reply refused for its size from other failed transfers, because
// libcurl reports both merely as an error code.
struct ResponseBuffer
{
   std::string data;
   bool overflow = false;
};

// The write callback of libcurl, called once for each piece of the reply. Returning fewer bytes
// than were offered makes libcurl end the transfer, so an oversized reply stops at the limit and
// is not read to its end.
size_t CollectResponse(char *data, size_t size, size_t count, void *context)
{
   auto buffer = static_cast<ResponseBuffer *>(context);
   size_t bytes = size * count;
   if (buffer->data.size() + bytes > LLM_MAX_RESPONSE_SIZE)
   {
      buffer->overflow = true;
      return 0;
   }
   buffer->data.append(data, bytes);
   return bytes;
}

// The URL as libcurl reads it, with no scheme guessed: the judgement of
// where a request may go and the request itself use this one reading.
// Null when it does not parse.
CURLU *ParseRequestUrl(const char *url)
{
   CURLU *parsed = curl_url();
   if ((parsed != nullptr) && (curl_url_set(parsed, CURLUPART_URL, url, 0) != CURLUE_OK))
   {
      curl_url_cleanup(parsed);
      parsed = nullptr;
   }
   return parsed;
}

// Gives an empty string when the URL lacks the part. libcurl allocates the text, so it is copied
// and given back with curl_free, which accepts null.
std::string UrlPart(CURLU *url, CURLUPart part)
{
   char *text = nullptr;
   std::string result;
   if (curl_url_get(url, part, &text, 0) == CURLUE_OK)
      result = text;
   curl_free(text);
   return result;
}

// Only an address can be judged: where a name goes, "localhost" too, is
// for the resolver to say, so every name counts as another host.
bool IsLoopbackAddress(const std::string &host)
{
   // libcurl gives an IPv6 host in brackets, which are not part of the address: "[::1]" becomes
   // "::1" before it is parsed.
   bool bracketed = (host.size() > 2) && (host.front() == '[') && (host.back() == ']');
   std::string address = bracketed ? host.substr(1, host.size() - 2) : host;
   return InetAddress::parse(address.c_str()).isLoopback();
}

// Why a request to the URL is refused, or null: only http and https are
// spoken, and a key goes in the clear only to this machine.
const wchar_t *RequestRefusal(CURLU *url, bool withKey)
{
   // A URL that did not parse arrives as null and gets an empty scheme, so it is refused by the
   // same test as an unsupported scheme.
   std::string scheme = (url != nullptr) ? UrlPart(url, CURLUPART_SCHEME) : std::string();
   if ((scheme != "https") && (scheme != "http"))
      return L"has no http or https URL";
   if ((scheme == "http") && withKey && !IsLoopbackAddress(UrlPart(url, CURLUPART_HOST)))
      return L"has an API key but a plain http URL to a remote host (use https or a loopback address)";
   return nullptr;
}

// Judges the configured URL once, when the provider is made, and writes the reason to the log.
// doHttpRequest repeats the judgement for each request, since model-info URLs are derived later,
// but adds only a debug line.
bool AreRequestsAllowed(const LLMProviderConfig &config)
{
   CURLU *url = ParseRequestUrl(config.url);
   const wchar_t *refusal = RequestRefusal(url, config.apiKey[0] != 0);
   curl_url_cleanup(url);
   if (refusal != nullptr)
      ovlog_write_tag(OVLOG_ERROR, AI_PROVIDER_DEBUG_TAG, L"AI provider \"%ls\" %ls; its requests are refused", config.name.c_str(), refusal);
   return refusal == nullptr;
}

// Looks for a top-level "message" first and then for "message" inside "error", the two shapes
// known here. A body that is not JSON, or has neither, gives the fixed text. The result is cut to
// 255 bytes to keep log lines short.
std::string ErrorTextFromBody(const std::string &body)
{
   std::string text = "Error message not provided";
   json_t *document = json_loads(body.c_str(), 0, nullptr);
   if (document != nullptr)
   {
      json_t *message = json_object_get(document, "message");
      if (!json_is_string(message) || (*json_string_value(message) == 0))
         message = json_object_get(json_object_get(document, "error"), "message");
      // The string belongs to the document, so it is copied before the json_decref below.
      if (json_is_string(message) && (*json_string_value(message) != 0))
         text = json_string_value(message);
      json_decref(document);
   }
   if (text.size() > 255)
      text.resize(255);
   return text;
}
} // namespace

// Reads numbers leniently, also where they come as strings. Base 0 takes the base from the prefix:
// "0x10" gives 16 and "010" gives 8. True gives 1; null, false, a real number, an object or a
// missing value gives 0.
int64_t LLMJsonInteger(json_t *value)
{
   if (json_is_integer(value))
      return json_integer_value(value);
   if (json_is_true(value))
      return 1;
   if (json_is_string(value))
      return strtoll(json_string_value(value), nullptr, 0);
   return 0;
}

// A refused URL does not make construction fail. The provider exists and can hold slots, but its
// requests come back null.
LLMProvider::LLMProvider(const LLMProviderConfig &config) : m_config(config), m_keyTransportSafe(AreRequestsAllowed(config))
{
}

// The base version has nothing to ask. Returning true with both values left at 0 means "nothing
// reported", and it keeps updateModelLimits from trying again.
bool LLMProvider::fetchModelLimits(int *, int *)
{
   return true;
}

// The caller owns the list and frees it with curl_slist_free_all. Without a key no Authorization
// header is sent.
curl_slist *LLMProvider::buildHttpHeaders() const
{
   curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
   if (m_config.apiKey[0] != 0)
      headers = curl_slist_append(headers, (std::string("Authorization: Bearer ") + m_config.apiKey).c_str());
   return headers;
}

// Makes one exchange and returns the parsed reply, which the caller must release, or null for any
// failure; the cause goes only to the debug log. A null request makes it a GET, otherwise the JSON
// is posted. The request stays the caller's.
json_t *LLMProvider::doHttpRequest(const char *url, json_t *request)
{
   if (IsShutdownInProgress())
      return nullptr;
   CURLU *parsedUrl = ParseRequestUrl(url);
   if (RequestRefusal(parsedUrl, m_config.apiKey[0] != 0) != nullptr)
   {
      // The reason was logged once, when the provider was configured.
      ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 5, L"Request of LLM provider %ls refused", m_config.name.c_str());
      curl_url_cleanup(parsedUrl);
      return nullptr;
   }

   CURL *curl = curl_easy_init();
   if (curl == nullptr)
   {
      ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      curl_url_cleanup(parsedUrl);
      return nullptr;
   }

   ResponseBuffer response;
   response.data.reserve(32768);
   char errorText[CURL_ERROR_SIZE] = "";
   char *body = (request != nullptr) ? json_dumps(request, JSON_COMPACT) : nullptr;
   curl_slist *headers = buildHttpHeaders();

   // Keeps libcurl from using signals for its timeouts, which is needed when several threads make
   // requests.
   curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
   curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(m_config.timeout));
   // The two settings belong together: the first checks the certificate's chain, the second, with
   // 2, that the certificate was issued for the host called. VerifySSL switches both.
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, m_config.verifySSL ? 1L : 0L);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, m_config.verifySSL ? 2L : 0L);
   curl_easy_setopt(curl, CURLOPT_USERAGENT, "Orvane Server/" ORVANE_VERSION_STRING_A);
   // libcurl does not copy the posted text, so the body must stay allocated until the transfer is
   // over. Without this option libcurl sends a GET.
   if (body != nullptr)
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectResponse);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
   curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
   // Redirects stay off, as libcurl follows none unless told to, so a 3xx reply ends in the error
   // branch below.
   curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
   curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

   json_t *document = nullptr;
   if (curl_easy_setopt(curl, CURLOPT_CURLU, parsedUrl) != CURLE_OK)
   {
      ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 4, L"Call to curl_easy_setopt(CURLOPT_CURLU) failed");
   }
   else
   {
      ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 8, L"Sending request to %s: %s", url, (body != nullptr) ? body : "(GET)");
      CURLcode rc = curl_easy_perform(curl);
      // This is tested before the return code, because a reply cut off by CollectResponse also
      // makes curl_easy_perform fail and would be logged as a plain transfer error.
      if (response.overflow)
      {
         ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 4, L"Response from LLM provider %ls exceeds %u bytes and is refused", m_config.name.c_str(),
                         static_cast<unsigned>(LLM_MAX_RESPONSE_SIZE));
      }
      else if (rc != CURLE_OK)
      {
         ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 5, L"Call to curl_easy_perform(%s) failed (%d: %s)", url, static_cast<int>(rc), errorText);
      }
      else
      {
         ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 7, L"Got %d bytes from %s", static_cast<int>(response.data.size()), url);
         long status = 0;
         curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
         // A successful transfer only means that some reply came. Only a 2xx reply is parsed as a
         // result; the body of any other is used for the error text alone.
         if ((status >= 200) && (status <= 299))
         {
            if (response.data.empty())
            {
               ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 5, L"Empty response from LLM provider %ls", m_config.name.c_str());
            }
            else
            {
               json_error_t error;
               document = json_loadb(response.data.data(), response.data.size(), 0, &error);
               if (document != nullptr)
                  ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 8, L"Successful response from LLM provider %ls: %s", m_config.name.c_str(),
                                  response.data.c_str());
               else
                  ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 4, L"Failed to parse JSON on line %d: %s", error.line, error.text);
            }
         }
         else
         {
            if (!response.data.empty())
               ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 7, L"Error response document: %s", response.data.c_str());
            ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 5, L"Error response from LLM provider %ls: %d (%s)", m_config.name.c_str(),
                            static_cast<int>(status), ErrorTextFromBody(response.data).c_str());
         }
      }
   }

   // Every path after curl_easy_init ends here. The headers, the URL handle and the body are only
   // lent to the curl handle, so they may go only after the transfer has finished.
   curl_slist_free_all(headers);
   curl_easy_cleanup(curl);
   curl_url_cleanup(parsedUrl);
   free(body);
   return document;
}

// Holds the fields shared by the dialects; the caller owns the object and adds the rest. A
// temperature of 0 is sent, a negative one left out. A top_p above 1 is sent as 1, so 1.7 becomes
// 1.0.
json_t *LLMProvider::buildBaseRequest() const
{
   json_t *request = json_object();
   json_object_set_new(request, "model", json_string(m_config.model));
   json_object_set_new(request, "stream", json_false());
   if (m_config.temperature >= 0)
      json_object_set_new(request, "temperature", json_real(m_config.temperature));
   if (m_config.topP >= 0)
      json_object_set_new(request, "top_p", json_real((m_config.topP > 1) ? 1.0 : m_config.topP));
   return request;
}

std::string LLMProvider::buildEndpointUrl(const char *suffix, const char *replacement) const
{
   std::string url = m_config.url;
   size_t queryStart = url.find('?');
   std::string query = (queryStart != std::string::npos) ? url.substr(queryStart) : std::string();
   std::string path = url.substr(0, queryStart);
   size_t suffixLength = strlen(suffix);
   if ((path.size() < suffixLength) || (path.compare(path.size() - suffixLength, suffixLength, suffix) != 0))
      return std::string();
   return path.substr(0, path.size() - suffixLength) + replacement + query;
}

// Null can mean two things, and derived tells them apart: false when the configured URL lacks the
// suffix and nothing was sent, true when the request was tried and gave no document. The body
// stays the caller's, a returned document becomes the caller's.
json_t *LLMProvider::requestModelInfo(const char *suffix, const std::string &replacement, json_t *body, const wchar_t *tag,
                                      const wchar_t *underivedMessage, bool *derived)
{
   std::string url = buildEndpointUrl(suffix, replacement.c_str());
   *derived = !url.empty();
   if (!*derived)
   {
      ovlog_debug_tag(tag, 5, underivedMessage, m_config.url);
      return nullptr;
   }
   return doHttpRequest(url.c_str(), body);
}

int LLMProvider::getContextWindowFromModelInfo(json_t *info)
{
   // Services name the size differently, and the first key with a positive value wins, so the
   // order decides when a reply has several. The trained size under "meta" is the last resort, and
   // 0 means not found.
   static const char *const keys[] = {"max_input_tokens", "max_context_length", "context_length", "max_model_len", "context_window"};
   for (const char *key : keys)
   {
      int64_t value = LLMJsonInteger(json_object_get(info, key));
      if (value > 0)
         return static_cast<int>(value);
   }
   int64_t trained = LLMJsonInteger(json_object_get(json_object_get(info, "meta"), "n_ctx_train"));
   return (trained > 0) ? static_cast<int>(trained) : 0;
}

// Asks the service for its limits until one attempt succeeds, at most once per retry interval. The
// lock is held during the request, so a second thread waits and then finds the limits, or the
// fresh attempt, instead of sending its own.
void LLMProvider::updateModelLimits()
{
   LockGuardT<Mutex> guard(m_limitsLock);
   time_t now = time(nullptr);
   // After a failed attempt at second 1000, calls up to second 1599 return here and the one at
   // 1600 asks again.
   if (m_limitsFetched || (now - m_lastLimitsAttempt < MODEL_LIMITS_RETRY_INTERVAL))
      return;
   int contextWindow = 0, maxOutputTokens = 0;
   if (fetchModelLimits(&contextWindow, &maxOutputTokens))
   {
      m_reportedContextWindow = contextWindow;
      m_reportedMaxOutputTokens = maxOutputTokens;
      m_limitsFetched = true;
      ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 4,
                      L"Model limits for provider \"%ls\" (model %s): context window = %d, max output tokens = %d (0 = not reported)",
                      m_config.name.c_str(), m_config.model, contextWindow, maxOutputTokens);
   }
   else
   {
      ovlog_debug_tag(AI_PROVIDER_DEBUG_TAG, 4, L"Cannot retrieve model limits for provider \"%ls\" (model %s)", m_config.name.c_str(),
                      m_config.model);
   }
   m_lastLimitsAttempt = now;
}

// The configured size wins over the reported one, and that over the provider's default. A result
// of 0 comes with LLM_CONTEXT_WINDOW_NONE. The source may be null when the caller wants only the
// size.
int LLMProvider::getContextWindow(LLMContextWindowSource *source) const
{
   LLMContextWindowSource found;
   int size;
   if (m_config.contextSize > 0)
   {
      found = LLM_CONTEXT_WINDOW_CONFIGURATION;
      size = m_config.contextSize;
   }
   else if (m_reportedContextWindow > 0)
   {
      found = LLM_CONTEXT_WINDOW_PROVIDER_API;
      size = m_reportedContextWindow;
   }
   else
   {
      size = getDefaultContextWindow();
      found = (size > 0) ? LLM_CONTEXT_WINDOW_DEFAULT : LLM_CONTEXT_WINDOW_NONE;
   }
   if (source != nullptr)
      *source = found;
   return size;
}

// To be called once for each successful request; a failed one goes to recordFailure instead, since
// both raise the request count.
void LLMProvider::recordUsage(int64_t inputTokens, int64_t outputTokens, LLMTokenUsage *usage)
{
   m_requests++;
   m_inputTokens += inputTokens;
   m_outputTokens += outputTokens;
   s_totalRequests++;
   s_totalInputTokens += inputTokens;
   s_totalOutputTokens += outputTokens;
   // The collector adds up over several requests, while the usage parameter below is overwritten
   // with the numbers of this request alone.
   if (t_usageCollector != nullptr)
   {
      t_usageCollector->inputTokens += inputTokens;
      t_usageCollector->outputTokens += outputTokens;
   }
   if (usage != nullptr)
   {
      usage->inputTokens = inputTokens;
      usage->outputTokens = outputTokens;
   }
}

void LLMProvider::recordFailure()
{
   m_requests++;
   m_failures++;
   s_totalRequests++;
   s_totalFailures++;
}

// Returns the collector it replaces, so that a caller can put that one back when done. While the
// new one is set the former gets nothing; nested counts are not added to it. Null switches
// collecting off.
LLMTokenUsage *SetLLMTokenUsageCollector(LLMTokenUsage *collector)
{
   LLMTokenUsage *previous = t_usageCollector;
   t_usageCollector = collector;
   return previous;
}

AIUsageCounters GetAIUsage()
{
   AIUsageCounters totals;
   totals.totalRequests = s_totalRequests;
   totals.failedRequests = s_totalFailures;
   totals.tokensIn = s_totalInputTokens;
   totals.tokensOut = s_totalOutputTokens;
   return totals;
}
