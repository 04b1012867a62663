// The HTTP request conventions of the notification drivers: handle set-up in their common
// order, user agent, JSON content type, the URL with its error buffer and JSON responses.
#include "ncd-http.h"

#include <ovcurl.h>
#include <ovlog.h>
#include <ovversion.h>

#include <map>
#include <mutex>
#include <vector>

namespace
{
// Route lists outlive every handle that points at them: a test sets few
// route sets, so each set's list is built once and kept.
curl_slist *RouteList(const std::vector<std::string> &entries)
{
   static std::mutex lock;
   static std::map<std::vector<std::string>, curl_slist *> lists;
   std::lock_guard<std::mutex> guard(lock);
   curl_slist *&list = lists[entries];
   if (list == nullptr)
   {
      for (const std::string &entry : entries)
         list = curl_slist_append(list, entry.c_str());
   }
   return list;
}

// An answer is held whole until it is parsed: without a bound, a bad chat
// server or gateway could exhaust the server's memory with one endless answer.
size_t CollectResponse(char *data, size_t size, size_t count, void *context)
{
   auto response = static_cast<ByteStream *>(context);
   if (response->size() + size * count > HTTP_MAX_RESPONSE_SIZE)
   {
      ovlog_debug_tag(NCD_HTTP_DEBUG_TAG, 4, L"Response exceeds %u bytes and is refused", static_cast<unsigned>(HTTP_MAX_RESPONSE_SIZE));
      return 0;
   }
   return ByteStream::curlWriteFunction(data, size, count, context);
}

} // namespace

void ApplyTestRoutes(CURL *handle)
{
   LibCURLTestRoutes routes = GetLibCURLTestRoutes();
   if (!routes.resolveEntries.empty())
      curl_easy_setopt(handle, CURLOPT_RESOLVE, RouteList(routes.resolveEntries));
   if (!routes.connectToEntries.empty())
      curl_easy_setopt(handle, CURLOPT_CONNECT_TO, RouteList(routes.connectToEntries));
   if (!routes.caFile.empty())
      curl_easy_setopt(handle, CURLOPT_CAINFO, routes.caFile.c_str());
}

bool StartDriverHttpClient(const wchar_t *tag)
{
   if (InitializeLibCURL())
      return true;
   ovlog_debug_tag(tag, 1, L"cURL initialization failed");
   return false;
}

CURL *CreateHttpHandle(const char *protocols, long timeoutSeconds, ByteStream *response)
{
   CURL *handle = curl_easy_init();
   if (handle == nullptr)
      return nullptr;
   curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
   curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
   curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds);
   curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CollectResponse);
   curl_easy_setopt(handle, CURLOPT_WRITEDATA, response);
   ApplyTestRoutes(handle);
   return handle;
}

std::string DriverUserAgent(const char *product)
{
   return std::string("Orvane ") + product + " Driver/" ORVANE_VERSION_STRING_A;
}

std::string EscapeUrlValue(CURL *handle, const char *value)
{
   if (value == nullptr || *value == 0)
      return std::string();
   char *escaped = curl_easy_escape(handle, value, 0);
   std::string out = (escaped != nullptr) ? escaped : "";
   curl_free(escaped);
   return out;
}

curl_slist *AppendJsonContentType(curl_slist *headers)
{
   return curl_slist_append(headers, "Content-Type: application/json");
}

bool SetRequestUrl(CURL *handle, const char *url, char *errorBuffer)
{
   errorBuffer[0] = 0;
   curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
   return curl_easy_setopt(handle, CURLOPT_URL, url) == CURLE_OK;
}

CURLcode PerformRequest(CURL *handle, long *status)
{
   CURLcode code = curl_easy_perform(handle);
   *status = 0;
   curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, status);
   curl_easy_cleanup(handle);
   return code;
}

const char *RequestErrorText(CURLcode code, const char *errorBuffer)
{
   return (errorBuffer[0] != 0) ? errorBuffer : curl_easy_strerror(code);
}

bool SendRequest(CURL *handle, const char *url, const wchar_t *tag, int urlFailureLevel, const wchar_t *transferFailureFormat, long *status)
{
   char errorText[CURL_ERROR_SIZE];
   if (!SetRequestUrl(handle, url, errorText))
   {
      ovlog_debug_tag(tag, urlFailureLevel, L"Call to curl_easy_setopt(CURLOPT_URL) failed");
      curl_easy_cleanup(handle);
      return false;
   }
   CURLcode code = PerformRequest(handle, status);
   if (code == CURLE_OK)
      return true;
   ovlog_debug_tag(tag, 5, transferFailureFormat, static_cast<int>(code), RequestErrorText(code, errorText));
   return false;
}

json_t *ParseJsonResponse(ByteStream *response, const wchar_t *tag, int level)
{
   response->writeByte(0);
   json_error_t error;
   json_t *document = json_loads(reinterpret_cast<const char *>(response->buffer()), 0, &error);
   if (document == nullptr)
      ovlog_debug_tag(tag, level, L"Cannot parse response JSON (%hs)", error.text);
   return document;
}
