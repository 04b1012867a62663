// The proxy list of the drivers that offer proxies (a primary one and fallbacks in their
// configured order) and one request tried through each of them until one answers.
#include "ncd-http.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovstring.h>
#include <ovunicode.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
void CopyUtf8(const wchar_t *value, char *target, size_t size)
{
   target[0] = 0;
   if (value == nullptr)
      return;
   char *utf8 = UTF8StringFromWideString(value);
   snprintf(target, size, "%s", utf8);
   MemFree(utf8);
}

const wchar_t *EntryValue(const ConfigEntry &entry, const wchar_t *name)
{
   ConfigEntry *child = entry.findEntry(name);
   return (child != nullptr && child->getValueCount() > 0) ? child->getValue(child->getValueCount() - 1) : nullptr;
}
} // namespace

bool IsTransportFailure(CURLcode code, long status)
{
   switch (code)
   {
   case CURLE_COULDNT_RESOLVE_PROXY:
   case CURLE_COULDNT_RESOLVE_HOST:
   case CURLE_COULDNT_CONNECT:
   case CURLE_OPERATION_TIMEDOUT:
   case CURLE_SSL_CONNECT_ERROR:
   case CURLE_SEND_ERROR:
   case CURLE_RECV_ERROR:
      return true;
   case CURLE_OK:
      return status >= 500 && status <= 599;
   default:
      return false;
   }
}

void SetProxyOptions(CURL *handle, const ProxyInfo &proxy)
{
   curl_easy_setopt(handle, CURLOPT_PROXY, proxy.hostname);
   if (proxy.port != 0)
      curl_easy_setopt(handle, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
   if (proxy.type != PROXY_TYPE_NOT_SET)
      curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(proxy.type));
   if (proxy.user[0] != 0)
      curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, proxy.user);
   if (proxy.password[0] != 0)
      curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, proxy.password);
}

int16_t ProxyTypeFromName(const char *name)
{
   static const struct
   {
      const char *name;
      int16_t type;
   } types[] = {{"http", CURLPROXY_HTTP},
                {"socks4", CURLPROXY_SOCKS4},
                {"socks4a", CURLPROXY_SOCKS4A},
                {"socks5", CURLPROXY_SOCKS5},
                {"socks5h", CURLPROXY_SOCKS5_HOSTNAME}};
   for (const auto &t : types)
   {
      if (strcasecmp(name, t.name) == 0)
         return t.type;
   }
   return PROXY_TYPE_NOT_SET;
}

bool ReadProxyList(Config *config, const wchar_t *section, const wchar_t *tag, const wchar_t *fallbackTypeWarning,
                   StructArray<ProxyInfo> *proxies)
{
   ProxyInfo primary;
   memset(&primary, 0, sizeof(primary));
   char type[8] = "http";
   OV_CFG_TEMPLATE rows[] = {{L"Proxy", CT_UTF8_STRING, sizeof(primary.hostname), 0, primary.hostname, nullptr},
                             {L"ProxyPort", CT_WORD, 0, 0, &primary.port, nullptr},
                             {L"ProxyType", CT_UTF8_STRING, sizeof(type), 0, type, nullptr},
                             {L"ProxyUser", CT_UTF8_STRING, sizeof(primary.user), 0, primary.user, nullptr},
                             {L"ProxyPassword", CT_UTF8_STRING, sizeof(primary.password), 0, primary.password, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   config->parseTemplate(section, rows);
   primary.type = ProxyTypeFromName(type);
   if (primary.type == PROXY_TYPE_NOT_SET)
   {
      ovlog_write_tag(OVLOG_ERROR, tag, L"Unsupported proxy type %hs", type);
      return false;
   }
   if (primary.hostname[0] != 0)
   {
      proxies->add(primary);
      ovlog_debug_tag(tag, 5, L"Added primary proxy %hs", primary.hostname);
   }

   auto fallbacks = config->getOrderedSubEntries(L"/FallbackProxy", L"*");
   for (int i = 0; fallbacks != nullptr && i < fallbacks->size(); i++)
   {
      const ConfigEntry &entry = *fallbacks->get(i);
      ProxyInfo proxy;
      memset(&proxy, 0, sizeof(proxy));
      const wchar_t *host = EntryValue(entry, L"Hostname");
      CopyUtf8((host != nullptr && *host != 0) ? host : entry.getName(), proxy.hostname, sizeof(proxy.hostname));
      const wchar_t *port = EntryValue(entry, L"Port");
      proxy.port = (port != nullptr) ? static_cast<uint16_t>(wcstoul(port, nullptr, 0)) : 0;
      const wchar_t *typeName = EntryValue(entry, L"Type");
      char fallbackType[16];
      CopyUtf8((typeName != nullptr) ? typeName : L"http", fallbackType, sizeof(fallbackType));
      proxy.type = ProxyTypeFromName(fallbackType);
      if (proxy.type == PROXY_TYPE_NOT_SET)
         ovlog_write_tag(OVLOG_WARNING, tag, fallbackTypeWarning, fallbackType, proxy.hostname);
      CopyUtf8(EntryValue(entry, L"User"), proxy.user, sizeof(proxy.user));
      CopyUtf8(EntryValue(entry, L"Password"), proxy.password, sizeof(proxy.password));
      proxies->add(proxy);
      ovlog_debug_tag(tag, 5, L"Added fallback proxy %hs", proxy.hostname);
   }
   ovlog_debug_tag(tag, 4, L"Configured %d proxy(ies)", proxies->size());
   return true;
}

FailoverResult PerformWithFailover(CURL *handle, const StructArray<ProxyInfo> &proxies, ByteStream *response, const wchar_t *tag,
                                   const wchar_t *skipMessage)
{
   FailoverResult result = {CURLE_OK, 0, false};
   int attempts = proxies.isEmpty() ? 1 : proxies.size();
   for (int attempt = 0; attempt < attempts; attempt++)
   {
      const ProxyInfo *proxy = proxies.get(attempt);
      if (proxy != nullptr)
      {
         ovlog_debug_tag(tag, 6, L"Trying proxy %hs:%u (attempt %d of %d)", proxy->hostname, proxy->port, attempt + 1, attempts);
         SetProxyOptions(handle, *proxy);
      }
      response->clear();
      result.code = curl_easy_perform(handle);
      result.status = 0;
      if (result.code == CURLE_OK)
         curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
      if (!IsTransportFailure(result.code, result.status))
         return result;
      ovlog_debug_tag(tag, 5, skipMessage, (proxy != nullptr) ? proxy->hostname : "direct connection");
   }
   result.transportFailure = true;
   response->clear();
   return result;
}
