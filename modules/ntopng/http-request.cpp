// The REST request layer: one HTTP exchange with the token, the envelope
// check of ntopng's answers, and the probe the capability test uses.
#include "ntopng.h"

#include <ovversion.h>
#include <ovlog.h>
#include <ovsrvflags.h>

#include <curl/curl.h>

#include <cstring>

namespace
{
// Sends one curl request per call and sorts the outcome into a status and, for NtopngApiRequest, a
// parsed envelope whose rc is 0. NtopngApiPost turns its JSON body into text first, while
// NtopngApiProbe skips the status mapping and reports whatever rc the answer holds. A request
// without a body is a GET, one with a body a POST. Each exchange makes and frees its own curl
// handle, so calls share no connection, and the caller releases the returned envelope with
// json_decref.
constexpr size_t MAX_RESPONSE_SIZE = 67108864;
constexpr const char *USER_AGENT = "Orvane ntopng Connector/" ORVANE_VERSION_STRING_A;

size_t NtopngWriteCallback(char *data, size_t size, size_t count, void *context)
{
   auto stream = static_cast<ByteStream *>(context);
   size_t bytes = size * count;
   // Returning fewer bytes than offered makes curl end the transfer with an error. The sum may
   // reach MAX_RESPONSE_SIZE exactly, and the check comes before the write, so the stream does not
   // grow past it.
   if (stream->size() + bytes > MAX_RESPONSE_SIZE)
      return 0;
   stream->write(data, bytes);
   return bytes;
}

// A header value holding a line break would add headers of its own.
bool HasLineBreak(const char *text)
{
   return strpbrk(text, "\r\n") != nullptr;
}

long RequestTimeout(json_t *credentials)
{
   int64_t timeout = NtopngCredentialNumber(credentials, "timeout", 30);
   // Curl takes a timeout of 0 as no limit at all, so 0, 1 and negative numbers become one second;
   // 2 and up are used as given.
   return (timeout < 2) ? 1 : static_cast<long>(timeout);
}

// The body of the answer as a JSON document; null when it is none.
json_t *ParseBody(const ByteStream &response, json_error_t *error)
{
   return json_loadb(reinterpret_cast<const char *>(response.buffer()), response.size(), 0, error);
}
} // namespace

bool NtopngHttpRequest(json_t *credentials, const char *path, const char *body, ByteStream *response, long *httpCode,
                       TrafficConnectorStatus *status)
{
   // Tested per request, so a host listing of many pages or an alias walk ends at its next request
   // once shutdown begins.
   if (IsServerFlagSet(AF_SHUTDOWN))
   {
      *status = TC_UNAVAILABLE;
      return false;
   }
   const char *url = json_string_value(json_object_get(credentials, "url"));
   const char *token = json_string_value(json_object_get(credentials, "token"));
   if ((url == nullptr) || (*url == 0) || (token == nullptr) || (*token == 0))
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngHttpRequest: missing \"url\" or \"token\" in credentials");
      *status = TC_API_ERROR;
      return false;
   }
   if (HasLineBreak(token))
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngHttpRequest: \"token\" in credentials holds a line break");
      *status = TC_API_ERROR;
      return false;
   }
   std::string base = NtopngBaseUrl(credentials);
   char fullUrl[1024];
   snprintf(fullUrl, sizeof(fullUrl), "%.*s%s", static_cast<int>(base.size()), base.c_str(), path);

   CURL *curl = curl_easy_init();
   if (curl == nullptr)
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 4, L"NtopngHttpRequest: curl_easy_init() failed");
      *status = TC_UNAVAILABLE;
      return false;
   }
   char errorText[CURL_ERROR_SIZE] = "";
   curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, RequestTimeout(credentials));
   curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
   curl_easy_setopt(curl, CURLOPT_USERAGENT, USER_AGENT);
   // Redirects are not followed, so that NtopngApiRequest sees their codes and can tell a wrong
   // base URL from a refused token.
   curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
   if (!NtopngVerifyTls(credentials))
   {
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
   }
   std::string authorization = std::string("Authorization: Token ") + token;
   curl_slist *headers = curl_slist_append(nullptr, authorization.c_str());
   if (body != nullptr)
   {
      headers = curl_slist_append(headers, "Content-Type: application/json");
      // Setting the fields makes this a POST. Curl keeps the pointer and does not copy the text,
      // so body has to live until curl_easy_perform returns.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
   }
   curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, NtopngWriteCallback);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, response);
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
   curl_easy_setopt(curl, CURLOPT_URL, fullUrl);

   CURLcode rc = curl_easy_perform(curl);
   bool success = (rc == CURLE_OK);
   if (success)
   {
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, httpCode);
      *status = TC_SUCCESS;
   }
   else
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngHttpRequest(%hs): call failed (%hs)", fullUrl,
                      (errorText[0] != 0) ? errorText : curl_easy_strerror(rc));
      *status = TC_API_ERROR;
   }
   // The handle refers to the header list and the error buffer, so it goes before the list is
   // freed.
   curl_easy_cleanup(curl);
   curl_slist_free_all(headers);
   return success;
}

json_t *NtopngApiRequest(json_t *credentials, const char *path, const char *body, TrafficConnectorStatus *status)
{
   ByteStream response(32768);
   long httpCode = 0;
   if (!NtopngHttpRequest(credentials, path, body, &response, &httpCode, status))
      return nullptr;

   *status = TC_API_ERROR;
   if ((httpCode == 301) || (httpCode == 307) || (httpCode == 308))
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngApiRequest(%hs): unexpected redirect (HTTP %d) - check \"url\" (scheme/port) in credentials",
                      path, static_cast<int>(httpCode));
      return nullptr;
   }
   // These codes have to be picked out before the general range check, which would report them as
   // TC_API_ERROR; the alias push stops at once on TC_AUTH_ERROR.
   if ((httpCode == 302) || (httpCode == 401) || (httpCode == 403))
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngApiRequest(%hs): authentication failure (HTTP %d)", path, static_cast<int>(httpCode));
      *status = TC_AUTH_ERROR;
      return nullptr;
   }
   if ((httpCode < 200) || (httpCode > 299))
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngApiRequest(%hs): HTTP error %d", path, static_cast<int>(httpCode));
      return nullptr;
   }
   // A 204 passes the range check above and ends here, having no body.
   if (response.size() == 0)
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngApiRequest(%hs): empty response", path);
      return nullptr;
   }
   json_error_t error;
   json_t *envelope = ParseBody(response, &error);
   if (envelope == nullptr)
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngApiRequest(%hs): failed to parse JSON on line %d (%hs)", path, error.line, error.text);
      return nullptr;
   }
   // An answer without rc counts as -1 and is refused, so valid JSON from something other than the
   // REST API does not pass.
   int64_t rc = json_integer_or(json_object_get(envelope, "rc"), -1);
   if (rc != 0)
   {
      const char *rcText = json_string_value(json_object_get(envelope, "rc_str"));
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngApiRequest(%hs): API error (rc=%d, %hs)", path, static_cast<int>(rc),
                      (rcText != nullptr) ? rcText : "UNKNOWN");
      json_decref(envelope);
      return nullptr;
   }
   *status = TC_SUCCESS;
   return envelope;
}

json_t *NtopngApiPost(json_t *credentials, const char *path, json_t *body, TrafficConnectorStatus *status)
{
   // json_dumps allocates the text, which is freed here once the request is over; body itself
   // stays with the caller.
   char *text = json_dumps(body, JSON_COMPACT);
   json_t *envelope = NtopngApiRequest(credentials, path, text, status);
   free(text);
   return envelope;
}

bool NtopngApiProbe(json_t *credentials, const char *path, json_t *body, int64_t *rc)
{
   char *text = (body != nullptr) ? json_dumps(body, JSON_COMPACT) : nullptr;
   ByteStream response(1024);
   long httpCode = 0;
   TrafficConnectorStatus status;
   bool answered = NtopngHttpRequest(credentials, path, text, &response, &httpCode, &status);
   free(text);
   if (!answered)
      return false;
   json_error_t error;
   json_t *envelope = ParseBody(response, &error);
   // The HTTP code is only logged: an answer with an integer rc counts even when it reports an
   // error. If the body is no JSON, envelope is null and Jansson's calls carry that through to
   // false, with the caller's rc left as it was.
   json_t *code = json_object_get(envelope, "rc");
   bool isEnvelope = json_is_integer(code);
   if (isEnvelope)
      *rc = json_integer_value(code);
   ovlog_debug_tag(NTOPNG_DEBUG_TAG, 6, L"NtopngApiProbe(%hs): HTTP %d, %hs", path, static_cast<int>(httpCode),
                   isEnvelope ? "REST envelope" : "no REST envelope");
   json_decref(envelope);
   return isEnvelope;
}
