// Bot API calls of the Telegram driver: one handle per attempt, tried directly
// or through each proxy in turn until an attempt does not fail in transport,
// and the API host resolved here for proxies told to connect to its address.
#include "telegram-driver.h"

#include <ovinetaddr.h>
#include <ovlog.h>

#include <cstdio>
#include <cstdlib>

const char *const TELEGRAM_API_HOST = "api.telegram.org";

namespace
{
// One attempt through the proxy (or directly); the parsed response, if any.
TelegramResult Attempt(const char *url, const ProxyInfo *proxy, long ipResolve, bool useLocalResolver, const char *body, int attempt,
                       int attempts)
{
   ByteStream data(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateHttpHandle("https", 10, &data);
   if (handle == nullptr)
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return {400, false, nullptr};
   }
   curl_easy_setopt(handle, CURLOPT_USERAGENT, DriverUserAgent("Telegram").c_str());
   curl_easy_setopt(handle, CURLOPT_IPRESOLVE, ipResolve);
   curl_slist *connectTo = nullptr;
   if (proxy != nullptr)
   {
      if (useLocalResolver && (connectTo = CreateConnectToList(ipResolve)) != nullptr)
         curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"SendTelegramRequest: using proxy %hs:%u (attempt %d/%d)", proxy->hostname, proxy->port,
                      attempt + 1, attempts);
      SetProxyOptions(handle, *proxy);
   }
   curl_slist *headers = nullptr;
   if (body != nullptr)
   {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body);
      headers = AppendJsonContentType(nullptr);
      curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
   }
   TelegramResult result = {400, false, nullptr};
   char errorBuffer[CURL_ERROR_SIZE];
   if (!SetRequestUrl(handle, url, errorBuffer))
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Call to curl_easy_setopt(CURLOPT_URL) failed");
      curl_easy_cleanup(handle);
   }
   else
   {
      CURLcode code = PerformRequest(handle, &result.status);
      if (code != CURLE_OK)
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed (%d: %hs)", code, RequestErrorText(code, errorBuffer));
         result.status = 400;
         result.transportFailure = IsTransportFailure(code, 0);
      }
      else
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"HTTP response %03d, %d bytes", static_cast<int>(result.status), static_cast<int>(data.size()));
         result.transportFailure = IsTransportFailure(code, result.status);
         if (data.size() > 0)
            result.response = ParseJsonResponse(&data, TELEGRAM_DEBUG_TAG, 4);
         else
            ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Empty API response (HTTP response status code %03d)", static_cast<int>(result.status));
      }
   }
   curl_slist_free_all(headers);
   curl_slist_free_all(connectTo);
   return result;
}
} // namespace

curl_slist *CreateConnectToList(long ipResolve)
{
   int family = (ipResolve == CURL_IPRESOLVE_V4) ? AF_INET : (ipResolve == CURL_IPRESOLVE_V6) ? AF_INET6 : AF_UNSPEC;
   InetAddress address = InetAddress::resolveHostName(TELEGRAM_API_HOST, family);
   if (!address.isValidUnicast())
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"CreateConnectToList: failed to resolve %hs", TELEGRAM_API_HOST);
      return nullptr;
   }
   char text[64];
   address.toStringA(text);
   ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"CreateConnectToList: using resolved address %hs for %hs", text, TELEGRAM_API_HOST);
   std::string entry = std::string(TELEGRAM_API_HOST) + ":443:" + ((address.getFamily() == AF_INET6) ? "[" + std::string(text) + "]" : text) + ":443";
   return curl_slist_append(nullptr, entry.c_str());
}

TelegramResult SendTelegramRequest(const char *token, const StructArray<ProxyInfo> *proxies, long ipResolve, bool useLocalResolver,
                                   const char *method, json_t *request)
{
   char url[256];
   snprintf(url, sizeof(url), "https://%s/bot%s/%s", TELEGRAM_API_HOST, token, method);
   char *body = nullptr;
   if (request != nullptr)
   {
      body = json_dumps(request, JSON_COMPACT);
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 7, L"Request to send: %hs", (body != nullptr) ? body : "");
   }
   int attempts = (proxies != nullptr && !proxies->isEmpty()) ? proxies->size() : 1;
   TelegramResult result = {400, false, nullptr};
   for (int attempt = 0; attempt < attempts; attempt++)
   {
      const ProxyInfo *proxy = (proxies != nullptr) ? proxies->get(attempt) : nullptr;
      result = Attempt(url, proxy, ipResolve, useLocalResolver && proxies != nullptr, body, attempt, attempts);
      if (!result.transportFailure)
         break;
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"SendTelegramRequest: transport failure via %hs, trying next proxy",
                      (proxy != nullptr) ? proxy->hostname : "direct connection");
      json_decref(result.response);
      result.response = nullptr;
   }
   free(body);
   return result;
}
