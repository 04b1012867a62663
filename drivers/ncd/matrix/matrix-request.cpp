// Client-server API calls of the Matrix driver: the bearer token, JSON bodies,
// and the proxy list tried in turn while an attempt fails in transport or
// ends in a server error without a JSON answer.
#include "matrix-driver.h"

#include <ovlog.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Performs one API call for the driver, moving through the configured proxies until an attempt
// gives a final outcome. MatrixDriver::sendRequest prepares the headers and body text once, and
// TryOnce makes a single attempt with a handle of its own. An Attempt carries back the parsed
// answer and whether another route is worth trying.
struct Attempt
{
   // Owned by the receiver, and null whenever tryNext is true, so overwriting it with the next
   // attempt's answer loses nothing.
   json_t *response;
   bool tryNext;
};

Attempt TryOnce(const char *method, const std::string &url, const char *body, curl_slist *headers, const ProxyInfo *proxy)
{
   ByteStream data(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateHttpHandle("http,https", 10, &data);
   if (handle == nullptr)
   {
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return {nullptr, false};
   }
   curl_easy_setopt(handle, CURLOPT_USERAGENT, DriverUserAgent("Matrix").c_str());
   curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
   // Setting the body alone would make curl send a POST.
   if (strcmp(method, "PUT") == 0)
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
   // Curl keeps the pointer without copying the text, so the caller must not free it before the
   // request is done.
   if (body != nullptr)
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body);
   if (proxy != nullptr)
      SetProxyOptions(handle, *proxy);
   char errorBuffer[CURL_ERROR_SIZE];
   if (!SetRequestUrl(handle, url.c_str(), errorBuffer))
   {
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 5, L"Call to curl_easy_setopt(CURLOPT_URL) failed");
      curl_easy_cleanup(handle);
      return {nullptr, false};
   }
   long status;
   CURLcode code = PerformRequest(handle, &status);
   if (code != CURLE_OK)
   {
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"Request to %hs failed: %hs", url.c_str(), RequestErrorText(code, errorBuffer));
      return {nullptr, IsTransportFailure(code, 0)};
   }
   ovlog_debug_tag(MATRIX_DEBUG_TAG, 7, L"HTTP %hs %hs -> %d (%d bytes)", method, url.c_str(), static_cast<int>(status),
                   static_cast<int>(data.size()));
   json_t *response = nullptr;
   if (data.size() > 0)
   {
      // Terminates the data for json_loads, which expects a C string.
      data.writeByte(0);
      json_error_t error;
      response = json_loads(reinterpret_cast<const char *>(data.buffer()), 0, &error);
      if (response == nullptr)
         ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"Failed to parse JSON response from %hs: %hs", url.c_str(), error.text);
   }
   // A 502 with an HTML page moves on to the next proxy; a 500 with a JSON answer is final, and so
   // is a 404 without one.
   return {response, response == nullptr && status >= 500 && status <= 599};
}
} // namespace

json_t *MatrixDriver::sendRequest(const char *method, const std::string &url, json_t *body) const
{
   std::string authorization = "Authorization: Bearer " + m_token;
   curl_slist *headers = AppendJsonContentType(curl_slist_append(nullptr, authorization.c_str()));
   char *text = nullptr;
   if (body != nullptr)
   {
      text = json_dumps(body, JSON_COMPACT);
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 7, L"Request body: %hs", (text != nullptr) ? text : "");
   }
   // With no proxies configured there is a single attempt, made directly.
   int attempts = m_proxies.isEmpty() ? 1 : m_proxies.size();
   json_t *response = nullptr;
   for (int attempt = 0; attempt < attempts; attempt++)
   {
      const ProxyInfo *proxy = m_proxies.get(attempt);
      if (proxy != nullptr)
         ovlog_debug_tag(MATRIX_DEBUG_TAG, 6, L"Using proxy %hs:%u (attempt %d/%d)", proxy->hostname, proxy->port, attempt + 1, attempts);
      Attempt outcome = TryOnce(method, url, text, headers, proxy);
      response = outcome.response;
      if (!outcome.tryNext)
         break;
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"Transport failure via %hs, trying next proxy",
                      (proxy != nullptr) ? proxy->hostname : "direct connection");
   }
   // Freed after the loop because all attempts share this text and the header list.
   free(text);
   curl_slist_free_all(headers);
   return response;
}
