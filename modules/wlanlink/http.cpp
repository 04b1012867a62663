// The bridges' HTTP client: one handle set-up for every vendor (user agent,
// verification on, bounded time-out, the test routes), the request that owns
// its headers, and the URL texts the bridges build.
#include "wlanlink.h"

#include <ovcurl.h>
#include <ovlog.h>
#include <ovversion.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace
{
// Seconds. Read once per handle, so a change reaches requests created afterwards and leaves those
// already set up with their old limit.
std::atomic<long> s_requestTimeout{180};
// Null stands for the system clock. The tests put their own function here to step through cache
// ages without waiting.
std::atomic<time_t (*)()> s_clock{nullptr};

// A test's routes (its CA, its port for a fixed address); none in the server.
curl_slist *ApplyTestRoutes(CURL *handle)
{
   LibCURLTestRoutes routes = GetLibCURLTestRoutes();
   // libcurl copies this string, so it may go out of scope with routes when the function returns.
   if (!routes.caFile.empty())
      curl_easy_setopt(handle, CURLOPT_CAINFO, routes.caFile.c_str());
   curl_slist *list = nullptr;
   for (const std::string &entry : routes.connectToEntries)
      list = curl_slist_append(list, entry.c_str());
   if (list != nullptr)
      curl_easy_setopt(handle, CURLOPT_CONNECT_TO, list);
   // Unlike strings, lists are not copied by libcurl: the caller must keep this one until the
   // handle is cleaned up, then free it.
   return list;
}

bool StartsWithNoCase(const std::string &text, const char *prefix)
{
   return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}
} // namespace

time_t BridgeNow()
{
   // Loaded once into a local, so a concurrent SetBridgeClock(nullptr) cannot turn the pointer
   // null between the test and the call.
   time_t (*clock)() = s_clock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetBridgeClock(time_t (*clock)())
{
   s_clock.store(clock);
}

long BridgeRequestTimeout()
{
   return s_requestTimeout.load();
}

void SetBridgeRequestTimeout(long seconds)
{
   s_requestTimeout.store(seconds);
}

// The handle keeps both pointers, so response and errorBuffer must outlive it; the buffer needs
// CURL_ERROR_SIZE bytes.
CURL *CreateCurlHandle(ByteStream *response, char *errorBuffer)
{
   CURL *handle = InitializeLibCURL() ? curl_easy_init() : nullptr;
   if (handle == nullptr)
   {
      ovlog_debug_tag(WLANLINK_CURL_TAG, 4, L"Call to curl_easy_init() failed");
      return nullptr;
   }
   // errorText takes an empty buffer to mean that libcurl left no detail, so it must not start
   // with garbage.
   errorBuffer[0] = 0;
   // Without this libcurl may use SIGALRM to time out name lookups, which does not work in a
   // process with many threads.
   curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
   curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
   curl_easy_setopt(handle, CURLOPT_TIMEOUT, BridgeRequestTimeout());
   curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, ByteStream::curlWriteFunction);
   curl_easy_setopt(handle, CURLOPT_WRITEDATA, response);
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
   curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
   curl_easy_setopt(handle, CURLOPT_USERAGENT, "Orvane WLAN Link/" ORVANE_VERSION_STRING_A);
   curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
   return handle;
}

// A constructor has no result to return, so a failed set-up shows only as a null handle; callers
// test handle() before they use the request.
HttpRequest::HttpRequest(size_t bufferSize) : m_response(bufferSize)
{
   m_handle = CreateCurlHandle(&m_response, m_errorBuffer);
   if (m_handle != nullptr)
      m_routes = ApplyTestRoutes(m_handle);
}

HttpRequest::~HttpRequest()
{
   // The handle goes first because it still points at both lists. Freeing a null list does
   // nothing.
   if (m_handle != nullptr)
      curl_easy_cleanup(m_handle);
   curl_slist_free_all(m_headers);
   curl_slist_free_all(m_routes);
}

void HttpRequest::addHeader(const char *line)
{
   m_headers = curl_slist_append(m_headers, line);
}

void HttpRequest::setBody(const char *body)
{
   curl_easy_setopt(m_handle, CURLOPT_POST, 1L);
   // libcurl copies the text during this call, which lets setJsonBody wipe and free its buffer
   // right after. With no size given, the length ends at the first zero byte.
   curl_easy_setopt(m_handle, CURLOPT_COPYPOSTFIELDS, body);
}

void HttpRequest::setJsonBody(json_t *body)
{
   char *text = json_dumps(body, JSON_COMPACT);
   addHeader("Content-Type: application/json");
   setBody(text);
   // A plain memset just before free may be optimised away; explicit_bzero is not.
   explicit_bzero(text, strlen(text));
   free(text);
}

bool HttpRequest::performLogin(const wchar_t *tag)
{
   long status;
   CURLcode code = perform(&status);
   if (code != CURLE_OK)
   {
      ovlog_debug_tag(tag, 5, L"Call to curl_easy_perform() failed (%d: %hs)", code, errorText(code));
      return false;
   }
   // Only 200 counts as a login; a 201 or 204 fails as well.
   if (status != 200)
   {
      ovlog_debug_tag(tag, 5, L"Error response from controller: HTTP response code is %d", static_cast<int>(status));
      return false;
   }
   return true;
}

bool HttpRequest::setUrl(const char *url, const wchar_t *tag)
{
   if (curl_easy_setopt(m_handle, CURLOPT_URL, url) == CURLE_OK)
      return true;
   ovlog_debug_tag(tag, 4, L"Call to curl_easy_setopt(CURLOPT_URL) failed");
   return false;
}

CURLcode HttpRequest::perform(long *status)
{
   if (m_headers != nullptr)
      curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_headers);
   CURLcode code = curl_easy_perform(m_handle);
   *status = 0;
   // Stays 0 when no response arrived, so callers look at the returned code before the status.
   curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, status);
   return code;
}

const char *HttpRequest::errorText(CURLcode code) const
{
   return (m_errorBuffer[0] != 0) ? m_errorBuffer : curl_easy_strerror(code);
}

json_t *HttpRequest::parseResponse(const wchar_t *tag)
{
   if (m_response.size() == 0)
      return nullptr;
   json_error_t error;
   // The length is passed because the buffer need not end in a zero byte. With flags 0 the top
   // level must be an object or array. The caller owns the result and releases it with
   // json_decref.
   json_t *document = json_loadb(reinterpret_cast<const char *>(m_response.buffer()), m_response.size(), 0, &error);
   if (document == nullptr)
      ovlog_debug_tag(tag, 4, L"Failed to parse JSON on line %d: %hs", error.line, error.text);
   return document;
}

std::string NormaliseBaseUrl(const std::string &url)
{
   const char *space = " \t\r\n";
   size_t start = url.find_first_not_of(space);
   if (start == std::string::npos)
      return std::string();
   std::string text = url.substr(start, url.find_last_not_of(space) - start + 1);
   if (!StartsWithNoCase(text, "http://") && !StartsWithNoCase(text, "https://"))
      text = "https://" + text;
   while (!text.empty() && text.back() == '/')
      text.pop_back();
   return text;
}

std::string EscapeUrlPart(const std::string &text)
{
   static const char *hex = "0123456789ABCDEF";
   std::string out;
   // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15. '&' (0x26) becomes "%26".
   // '/' is escaped too, so pass single pieces and not a whole URL.
   for (unsigned char c : text)
   {
      if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      {
         out += static_cast<char>(c);
      }
      else
      {
         out += '%';
         out += hex[c >> 4];
         out += hex[c & 15];
      }
   }
   return out;
}

bool IsHeaderSafe(const std::string &text)
{
   // Either character would end the header line and let the rest of the text start another one.
   return text.find_first_of("\r\n") == std::string::npos;
}
