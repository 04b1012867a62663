// What the notification drivers that talk HTTP share: a request handle set up
// in the drivers' common order (protocols, header and timeout, the response
// collected into a byte stream, the test routes), the user agent, JSON
// content type and bodies, the URL with its error buffer, and the proxy list
// with its failover for the drivers that offer proxies.
//
// Every request has a handle of its own, so concurrent requests of one driver
// need no lock. The caller frees handles with curl_easy_cleanup.
#pragma once

#include "ncd-library.h"

#include <ovarray.h>
#include <ovbytestream.h>

#include <curl/curl.h>
#include <jansson.h>

#include <cstdint>
#include <map>
#include <string>

class Config;

constexpr size_t HTTP_RESPONSE_INITIAL_SIZE = 32768;
// Above this an answer is refused and its request fails (the write error of
// the transfer), with "Response exceeds <n> bytes and is refused" at debug
// level 4 under this tag.
constexpr size_t HTTP_MAX_RESPONSE_SIZE = 4 * 1024 * 1024;
#define NCD_HTTP_DEBUG_TAG L"ncd.http"
constexpr int16_t PROXY_TYPE_NOT_SET = 0x7fff;

// The HTTP client library started for a driver's factory; false, with
// "cURL initialization failed" at debug level 1, when it cannot start.
bool StartDriverHttpClient(const wchar_t *tag);

// The entry points of a library that talks HTTP: no driver when the HTTP
// client library cannot start.
#define NCD_DEFINE_HTTP_LIBRARY(name, debugTag, configurationTemplate, createDriver)                                                 \
   static NCDriver *CreateHttpDriverInstance(Config *config)                                                                        \
   {                                                                                                                                \
      return StartDriverHttpClient(debugTag) ? createDriver(config) : nullptr;                                                      \
   }                                                                                                                                \
   NCD_DEFINE_LIBRARY(name, configurationTemplate, CreateHttpDriverInstance)

// The same for drivers that keep state in the channel's storage: the factory
// takes the configuration and the storage manager.
#define NCD_DEFINE_HTTP_STORAGE_LIBRARY(name, debugTag, configurationTemplate, createDriver)                                         \
   NCD_EXPORT const int32_t NcdAPIVersion = NCD_API_VERSION;                                                                        \
   extern "C"                                                                                                                       \
   {                                                                                                                                \
      __attribute__((visibility("default"))) const char *NcdName = name;                                                            \
   }                                                                                                                                \
   NCD_EXPORT NCDriver *NcdCreateInstance(Config *config, NCDriverStorageManager *storage)                                           \
   {                                                                                                                                \
      return StartDriverHttpClient(debugTag) ? createDriver(config, storage) : nullptr;                                             \
   }                                                                                                                                \
   NCD_EXPORT const NCConfigurationTemplate *NcdGetConfigurationTemplate() { return configurationTemplate; }

// A new handle with CURLOPT_PROTOCOLS_STR, CURLOPT_HEADER 0, CURLOPT_TIMEOUT
// and the response written into the stream up to HTTP_MAX_RESPONSE_SIZE,
// plus the resolve entries and CA file a test gave; null when the library
// gives no handle.
CURL *CreateHttpHandle(const char *protocols, long timeoutSeconds, ByteStream *response);

// The resolve entries and CA file a test gave, on a handle made otherwise
// (mail submission).
void ApplyTestRoutes(CURL *handle);

// "Orvane <product> Driver/<version>", the version of this build.
std::string DriverUserAgent(const char *product);

// The value escaped for a URL query or form; empty for none.
std::string EscapeUrlValue(CURL *handle, const char *value);

curl_slist *AppendJsonContentType(curl_slist *headers);

// Sets the error buffer (CURL_ERROR_SIZE bytes, emptied here) and the URL;
// false when the URL is refused.
bool SetRequestUrl(CURL *handle, const char *url, char *errorBuffer);

// Sets the URL and performs the request, freeing the handle; true with the
// status, or false after the URL failure (at that debug level) or the
// transfer failure (the format takes the code and the error text, level 5)
// was logged.
bool SendRequest(CURL *handle, const char *url, const wchar_t *tag, int urlFailureLevel, const wchar_t *transferFailureFormat, long *status);

// Performs the request and frees the handle; the status is 0 when no
// answer came.
CURLcode PerformRequest(CURL *handle, long *status);
// The error buffer's text, or the library's text for the code when the
// buffer stayed empty.
const char *RequestErrorText(CURLcode code, const char *errorBuffer);

// The response as JSON (a zero byte is appended first); null, with the
// parser's text logged at that level, when it is none.
json_t *ParseJsonResponse(ByteStream *response, const wchar_t *tag, int level);

// The named targets below a path ("/Rooms", "/Channels"): each entry's name
// and its last value, each logged at debug level 5 with the format given
// (name, then URL).
std::map<std::string, std::string> ReadTargetMap(Config *config, const wchar_t *path, const wchar_t *tag, const wchar_t *addedMessage);

struct ProxyInfo
{
   char hostname[256];
   uint16_t port;  // 0: not set
   int16_t type;   // the library's proxy type, PROXY_TYPE_NOT_SET
   char user[128]; // empty: not set
   char password[256];
};

// "http", "socks4", "socks4a", "socks5", "socks5h" in any case as the
// library's proxy type; PROXY_TYPE_NOT_SET for any other name.
int16_t ProxyTypeFromName(const char *name);

// The primary proxy of the section (Proxy, ProxyPort, ProxyType, ProxyUser,
// ProxyPassword) and the fallback proxies below "/FallbackProxy" in their
// configured order. False, with "Unsupported proxy type" logged, when the
// primary proxy's type is unknown; a fallback proxy of an unknown type is
// kept without a type after the driver's warning (a format taking the type
// name, then the host).
bool ReadProxyList(Config *config, const wchar_t *section, const wchar_t *tag, const wchar_t *fallbackTypeWarning,
                   StructArray<ProxyInfo> *proxies);

// A connection, resolve, timeout, TLS, send or receive error, or a status
// 500 to 599: the next proxy is worth trying.
bool IsTransportFailure(CURLcode code, long status);
// The proxy's host and those of its port, type, user and password that are set.
void SetProxyOptions(CURL *handle, const ProxyInfo &proxy);

struct FailoverResult
{
   CURLcode code;
   long status;
   bool transportFailure; // every attempt failed in transport; no response
};

// Performs the request directly (no proxies) or through each proxy in turn
// until one attempt does not fail in transport (a connection, resolve,
// timeout, TLS, send or receive error, or a status 500 to 599). The response
// holds the last attempt's body. skipMessage (taking the proxy host, or
// "direct connection") is logged at debug level 5 before the next proxy.
FailoverResult PerformWithFailover(CURL *handle, const StructArray<ProxyInfo> &proxies, ByteStream *response, const wchar_t *tag,
                                   const wchar_t *skipMessage);
