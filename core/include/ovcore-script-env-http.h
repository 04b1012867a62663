// The engine under the scripts' HTTP classes: the settings a request and a
// session carry, the records of one request and of its response, and the
// routine that runs a request as one libcurl transfer.
//
// A setting left unset takes the session's value, then the server's; the
// merge happens per transfer, so a changed server default applies to the
// next request. Every connect, redirects included, is checked against the
// link-local ranges first (see IsScriptHttpAddressAllowed).
//
// Ownership: a session owns its libcurl handle (null until its first
// request and again after close) and frees it when destroyed; a response
// owns its body and its parsed JSON document. Thread-safety: none; every
// record belongs to the script object of one VM, used by one thread.
#pragma once

#include <ovsharedstring.h>
#include <ovstrmap.h>

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct json_t json_t;

// Authentication types, as stored in HttpClientSettings::authType.
enum HttpAuthType : int32_t
{
   HTTP_AUTH_UNSET = -1,
   HTTP_AUTH_NONE = 0,
   HTTP_AUTH_BASIC = 1,
   HTTP_AUTH_DIGEST = 2,
   HTTP_AUTH_NTLM = 3,
   HTTP_AUTH_BEARER = 4
};

// The largest response body a script may accept, and what an unset or
// out-of-range limit means.
constexpr int64_t HTTP_MAX_RESPONSE_SIZE = 16777216;

// -1 (or a null string) means unset in every field; an empty user agent or
// proxy counts as unset too.
struct HttpClientSettings
{
   int32_t timeout = -1; // seconds
   int32_t verifyPeer = -1;
   int32_t verifyHost = -1;
   int32_t followRedirects = -1;
   int64_t maxResponseSize = -1;
   int32_t authType = HTTP_AUTH_UNSET;
   SharedString login;
   SharedString password; // the token for bearer authentication
   SharedString userAgent;
   SharedString proxy;
   StringMap headers;
};

struct HttpRequestData : HttpClientSettings
{
   SharedString method; // upper case
   SharedString url;
   std::optional<std::string> body; // UTF-8
};

struct HttpSessionData
{
   CURL *handle = nullptr;
   HttpClientSettings settings;

   HttpSessionData() = default;
   HttpSessionData(const HttpSessionData &) = delete;
   HttpSessionData &operator=(const HttpSessionData &) = delete;
   ~HttpSessionData() { close(); }

   // Drops the handle with its cookies and connections.
   void close();
};

struct HttpResponseData
{
   int32_t statusCode = 0;
   StringMap headers; // lower-case names
   std::vector<char> body;
   int32_t responseTime = 0; // milliseconds
   SharedString errorMessage;
   SharedString url; // effective URL after redirects
   json_t *json = nullptr;
   bool jsonParsed = false;

   HttpResponseData() = default;
   HttpResponseData(const HttpResponseData &) = delete;
   HttpResponseData &operator=(const HttpResponseData &) = delete;
   ~HttpResponseData();
};

// Runs the request on the caller's handle (reset first: the handle's
// cookies and open connections survive). sessionSettings may be null.
// Failures never throw: they leave errorMessage set in the response.
void ExecuteHttpRequest(CURL *handle, const HttpRequestData &request, const HttpClientSettings *sessionSettings,
                        HttpResponseData *response);

// The URL as log lines show it: without user name, password, query and
// fragment, which may carry secrets.
String HttpUrlForLog(const wchar_t *url);
