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
// Resolve lists outlive every handle that points at them: a test sets few
// route sets, so each set's list is built once and kept.
curl_slist *ResolveList(const std::vector<std::string> &entries)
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

} // namespace

void ApplyTestRoutes(CURL *handle)
{
   LibCURLTestRoutes routes = GetLibCURLTestRoutes();
   if (!routes.resolveEntries.empty())
      curl_easy_setopt(handle, CURLOPT_RESOLVE, ResolveList(routes.resolveEntries));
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
   curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, ByteStream::curlWriteFunction);
   curl_easy_setopt(handle, CURLOPT_WRITEDATA, response);
   ApplyTestRoutes(handle);
   return handle;
}

std::string DriverUserAgent(const char *product)
{
   return std::string("Orvane ") + product + " Driver/" ORVANE_VERSION_STRING_A;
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
