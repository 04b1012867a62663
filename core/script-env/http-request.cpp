// One HTTP request of a script as one libcurl transfer: the request's,
// the session's and the server's settings merged, the response's body and
// headers collected within the size limit, and every connect checked
// against the link-local ranges.
#include "ovcore-script-env-http.h"
#include "ovcore-script-env-http-settings.h"

#include <ovlog.h>
#include <ovunicode.h>
#include <ovversion.h>

#include <jansson.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
// Runs a script's request on a curl handle that the caller supplies. ExecuteHttpRequest merges the
// settings, resets the handle, sets its options and blocks in curl_easy_perform, during which
// libcurl calls back for new sockets, header lines and pieces of the body. A callback can only
// signal failure, so it leaves the reason in BodySink or SocketGuard, and FailureMessage turns
// that into the response's error afterwards. The handle carries cookies and connections from one
// request to the next, so two calls must not use it at the same time.
constexpr char DEFAULT_USER_AGENT[] = "Orvane Server/" ORVANE_VERSION_STRING_A;
constexpr char SYSTEM_TRUST_STORE[] = "/etc/ssl/certs/ca-certificates.crt";
constexpr size_t BODY_GROWTH_STEP = 32768;
constexpr size_t MAX_HEADER_NAME_LENGTH = 255;

struct EffectiveSettings
{
   int32_t timeout;
   int64_t maxResponseSize;
   bool verifyPeer;
   bool verifyHost;
   bool followRedirects;
   const char *userAgentFallback;
   SharedString userAgent;
   SharedString proxy;
   int32_t authType;
   SharedString login;
   SharedString password;
   StringMap headers;
};

struct BodySink
{
   std::vector<char> *body;
   int64_t limit;
   bool limitExceeded;
};

struct SocketGuard
{
   String refusedAddress;
};

template <typename T> T Pick(T requestValue, T sessionValue, T fallback, T unset)
{
   return (requestValue != unset) ? requestValue : ((sessionValue != unset) ? sessionValue : fallback);
}

const SharedString &PickText(const SharedString &requestValue, const SharedString &sessionValue)
{
   return !requestValue.isEmpty() ? requestValue : sessionValue;
}

EffectiveSettings Merge(const HttpRequestData &request, const HttpClientSettings &session)
{
   EffectiveSettings e;
   int32_t maxTimeout = __atomic_load_n(&g_scriptHttpMaxTimeout, __ATOMIC_RELAXED);
   // -1 stands for unset, so the request's value wins over the session's and that over the
   // default. With a maximum of 300, a request's 600 becomes 300; 0 becomes 1, since libcurl takes
   // a time-out of 0 as no limit.
   e.timeout = std::clamp(Pick(request.timeout, session.timeout, __atomic_load_n(&g_scriptHttpDefaultTimeout, __ATOMIC_RELAXED), -1), 1,
                          std::max(maxTimeout, 1));
   e.maxResponseSize = Pick<int64_t>(request.maxResponseSize, session.maxResponseSize, HTTP_MAX_RESPONSE_SIZE, -1);
   // A size out of range is not an error: 0 or a value above the ceiling becomes the ceiling.
   if (e.maxResponseSize < 1 || e.maxResponseSize > HTTP_MAX_RESPONSE_SIZE)
      e.maxResponseSize = HTTP_MAX_RESPONSE_SIZE;
   e.verifyPeer = Pick(request.verifyPeer, session.verifyPeer, 1, -1) != 0;
   e.verifyHost = Pick(request.verifyHost, session.verifyHost, 1, -1) != 0;
   e.followRedirects = Pick(request.followRedirects, session.followRedirects, 1, -1) != 0;
   e.userAgent = PickText(request.userAgent, session.userAgent);
   e.proxy = PickText(request.proxy, session.proxy);
   // Type, login and password come from one source as a set, so a request's login is never paired
   // with the session's password.
   const HttpClientSettings &auth = (request.authType != HTTP_AUTH_UNSET) ? static_cast<const HttpClientSettings &>(request) : session;
   e.authType = auth.authType;
   e.login = auth.login;
   e.password = auth.password;
   e.headers = session.headers;
   e.headers.addAll(request.headers);
   return e;
}

std::string Utf8(const wchar_t *text)
{
   char *converted = UTF8StringFromWideString(text);
   std::string result(converted);
   MemFree(converted);
   return result;
}

size_t HttpWriteCallback(char *data, size_t size, size_t count, void *context)
{
   auto sink = static_cast<BodySink *>(context);
   size_t length = size * count;
   // Tested before anything is stored, so the body never grows past the limit: with a limit of 100
   // and 90 bytes held, 10 more fit and 11 stop the transfer. Returning fewer bytes than were
   // offered is how a write callback makes libcurl give up.
   if (sink->limit < static_cast<int64_t>(sink->body->size() + length))
   {
      sink->limitExceeded = true;
      return 0;
   }
   size_t needed = sink->body->size() + length;
   // Capacity grows in whole steps to save reallocations: 40000 bytes needed reserve 65536.
   if (needed > sink->body->capacity())
      sink->body->reserve((needed + BODY_GROWTH_STEP - 1) / BODY_GROWTH_STEP * BODY_GROWTH_STEP);
   sink->body->insert(sink->body->end(), data, data + length);
   return length;
}

bool IsBlank(char c)
{
   return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t HttpHeaderCallback(char *line, size_t size, size_t count, void *context)
{
   auto headers = static_cast<StringMap *>(context);
   size_t length = size * count;
   // A status line starts a new header block. Clearing here drops the headers of redirects and
   // interim responses, so those of the last response remain.
   if (length >= 5 && !memcmp(line, "HTTP/", 5))
   {
      headers->clear();
      return length;
   }
   auto colon = static_cast<const char *>(memchr(line, ':', length));
   // Lines without a colon, such as the blank one that ends the block, are skipped but still
   // reported as consumed; another return value would abort the transfer.
   if (colon == nullptr || static_cast<size_t>(colon - line) > MAX_HEADER_NAME_LENGTH)
      return length;
   std::string name(line, static_cast<size_t>(colon - line));
   // Lower-case keys let differently written names meet: "Vary: Accept" and then "vary: Origin"
   // end up as "vary" with "Accept, Origin". The cast matters because tolower is undefined for
   // negative char values.
   for (char &c : name)
      c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
   const char *valueStart = colon + 1;
   const char *valueEnd = line + length;
   while (valueStart < valueEnd && IsBlank(*valueStart))
      valueStart++;
   while (valueEnd > valueStart && IsBlank(valueEnd[-1]))
      valueEnd--;
   String key(name.c_str(), name.size());
   String value(valueStart, static_cast<size_t>(valueEnd - valueStart));
   const wchar_t *existing = headers->get(key);
   if (existing != nullptr)
      headers->set(key, String(existing) + L", " + value);
   else
      headers->set(key, value);
   return length;
}

// Every connect of the transfer passes here, to the first host and to each
// redirect target alike, with the address the resolver gave.
curl_socket_t OpenCheckedSocket(void *context, curlsocktype, struct curl_sockaddr *address)
{
   InetAddress target = InetAddress::createFromSockaddr(&address->addr);
   // The check works on the resolved address, so a host name that leads to a link-local address is
   // caught as well. The refused address is kept for the error message, as libcurl itself would
   // only report a failed connect.
   if (!IsScriptHttpAddressAllowed(target))
   {
      static_cast<SocketGuard *>(context)->refusedAddress = target.toString();
      return CURL_SOCKET_BAD;
   }
   // SOCK_CLOEXEC keeps the socket from being inherited by programs the server starts.
   return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

void SetMethod(CURL *handle, const HttpRequestData &request, char (&customMethod)[16])
{
   const wchar_t *method = request.method.cstr();
   if (!wcscmp(method, L"GET"))
   {
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      return;
   }
   // HEAD needs its own option: sent as a custom method, it would leave libcurl waiting for a body
   // that does not come. GET and HEAD both return before the body is looked at, so a body set on
   // them is not sent.
   if (!wcscmp(method, L"HEAD"))
   {
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
      return;
   }
   wchar_to_utf8(method, -1, customMethod, sizeof(customMethod));
   curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, customMethod);
   if (request.body.has_value())
   {
      // The explicit size lets the body contain zero bytes. libcurl keeps the pointer and does not
      // copy the data, so the request must stay unchanged until the transfer ends.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->c_str());
   }
   else if (!wcscmp(method, L"POST"))
   {
      // The custom method changes only the word in the request line; the zero size makes this a
      // real POST with an empty body.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
   }
}

// The strings libcurl is handed must outlive the transfer.
struct TransferTexts
{
   std::string userAgent;
   std::string proxy;
   std::string login;
   std::string password;
   std::string url;
   char customMethod[16] = {};
};

void SetAuthentication(CURL *handle, const EffectiveSettings &e, TransferTexts *texts)
{
   // Indexed by authType, so the basic, digest and NTLM constants must stay 1, 2 and 3 in this
   // order.
   static const long schemes[] = {0, CURLAUTH_BASIC, CURLAUTH_DIGEST, CURLAUTH_NTLM};
   if (e.authType >= HTTP_AUTH_BASIC && e.authType <= HTTP_AUTH_NTLM)
   {
      texts->login = Utf8(e.login.cstr());
      texts->password = Utf8(e.password.cstr());
      curl_easy_setopt(handle, CURLOPT_USERNAME, texts->login.c_str());
      curl_easy_setopt(handle, CURLOPT_PASSWORD, texts->password.c_str());
      curl_easy_setopt(handle, CURLOPT_HTTPAUTH, schemes[e.authType]);
   }
   else if (e.authType == HTTP_AUTH_BEARER)
   {
      texts->password = Utf8(e.password.cstr());
      curl_easy_setopt(handle, CURLOPT_XOAUTH2_BEARER, texts->password.c_str());
      curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
   }
   else
   {
      curl_easy_setopt(handle, CURLOPT_HTTPAUTH, 0L);
   }
}

curl_slist *HeaderList(const StringMap &headers)
{
   curl_slist *list = nullptr;
   for (const auto &header : headers)
   {
      String line = String(header.key) + L": " + ((header.value != nullptr) ? header.value : L"");
      // curl_slist_append copies the text, so the temporary string may go away at once.
      list = curl_slist_append(list, Utf8(line.cstr()).c_str());
   }
   return list;
}

const char *Flag(bool value)
{
   return value ? "true" : "false";
}

SharedString FailureMessage(CURLcode rc, const BodySink &sink, const SocketGuard &guard, const char *errorBuffer)
{
   // The callbacks' own reasons come first, because libcurl sees just a failed write or connect
   // and its text would hide the cause.
   if (sink.limitExceeded)
      return SharedString(L"Response size limit exceeded");
   if (!guard.refusedAddress.isEmpty())
      return SharedString(String(L"Connection to link-local address ") + guard.refusedAddress + L" refused by server configuration");
   if (errorBuffer[0] != 0)
      return SharedString(String(errorBuffer));
   const char *text = curl_easy_strerror(rc);
   return ((text != nullptr) && (*text != 0)) ? SharedString(String(text)) : SharedString();
}
} // namespace

void HttpSessionData::close()
{
   // Cookies and open connections go with the handle. Setting it to null makes a second close
   // harmless.
   if (handle != nullptr)
      curl_easy_cleanup(handle);
   handle = nullptr;
}

HttpResponseData::~HttpResponseData()
{
   if (json != nullptr)
      json_decref(json);
}

// Removes what may carry credentials from a URL before it is logged: the query, the fragment and
// the user information. For example, "user:pw@host/a?k=1" becomes "host/a".
String HttpUrlForLog(const wchar_t *url)
{
   String text(url);
   ssize_t cut = text.find(L'?');
   ssize_t fragment = text.find(L'#');
   if (fragment != String::npos && (cut == String::npos || fragment < cut))
      cut = fragment;
   if (cut != String::npos)
      text = text.left(cut);
   ssize_t scheme = text.find(L"://");
   size_t authorityStart = (scheme != String::npos) ? scheme + 3 : 0;
   ssize_t pathStart = text.find(L'/', authorityStart);
   String authority = text.substring(authorityStart, (pathStart != String::npos) ? pathStart - authorityStart : -1);
   ssize_t at = -1;
   // The last "@" of the authority ends the user information, so a password that itself contains
   // "@" is removed whole.
   for (ssize_t i = authority.find(L'@'); i != String::npos; i = authority.find(L'@', i + 1))
      at = i;
   if (at < 0)
      return text;
   return text.left(authorityStart) + text.substring(authorityStart + at + 1);
}

void ExecuteHttpRequest(CURL *handle, const HttpRequestData &request, const HttpClientSettings *sessionSettings, HttpResponseData *response)
{
   static const HttpClientSettings s_noSession;
   EffectiveSettings e = Merge(request, (sessionSettings != nullptr) ? *sessionSettings : s_noSession);
   // Options of an earlier request would otherwise stay in force. The reset keeps cookies and live
   // connections, which is what lets a session continue.
   curl_easy_reset(handle);

   char errorBuffer[CURL_ERROR_SIZE] = {};
   TransferTexts texts;
   texts.userAgent = e.userAgent.isEmpty() ? std::string(DEFAULT_USER_AGENT) : Utf8(e.userAgent.cstr());
   curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
   // Keeps libcurl from using signals for time-outs, which does not work in a process with many
   // threads.
   curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
   // libcurl can also speak other protocols, file access among them; these two lines hold scripts
   // and redirects to HTTP and HTTPS.
   curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
   curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
   curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
   curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(e.timeout));
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, e.verifyPeer ? 1L : 0L);
   // 2 is the value that makes libcurl compare the certificate's name with the host.
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, e.verifyHost ? 2L : 0L);
   // Set only when readable, since a missing bundle would fail verified HTTPS requests; otherwise
   // libcurl's built-in choice applies.
   if (access(SYSTEM_TRUST_STORE, R_OK) == 0)
      curl_easy_setopt(handle, CURLOPT_CAINFO, SYSTEM_TRUST_STORE);
   curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, e.followRedirects ? 1L : 0L);
   curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
   curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
   // The text is no cookie; setting this option at all switches the cookie engine on without
   // loading a file.
   curl_easy_setopt(handle, CURLOPT_COOKIELIST, "#");
   curl_easy_setopt(handle, CURLOPT_USERAGENT, texts.userAgent.c_str());
   if (!e.proxy.isEmpty())
   {
      texts.proxy = Utf8(e.proxy.cstr());
      curl_easy_setopt(handle, CURLOPT_PROXY, texts.proxy.c_str());
   }
   SocketGuard guard;
   curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, OpenCheckedSocket);
   curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &guard);

   SetMethod(handle, request, texts.customMethod);
   SetAuthentication(handle, e, &texts);
   curl_slist *headerList = HeaderList(e.headers);
   if (headerList != nullptr)
      curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);

   BodySink sink{&response->body, e.maxResponseSize, false};
   response->body.reserve(BODY_GROWTH_STEP);
   curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, HttpWriteCallback);
   curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
   curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, HttpHeaderCallback);
   curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response->headers);

   const wchar_t *method = request.method.cstr();
   String logUrl = HttpUrlForLog(request.url.cstr());
   texts.url = Utf8(request.url.cstr());
   CURLcode rc = curl_easy_setopt(handle, CURLOPT_URL, texts.url.c_str());
   if (rc == CURLE_OK)
   {
      ovlog_debug_tag(L"ovsl.http", 7, L"Executing %ls %ls (timeout=%d, verifyPeer=%hs, verifyHost=%hs, followRedirects=%hs)", method,
                      logUrl.cstr(), e.timeout, Flag(e.verifyPeer), Flag(e.verifyHost), Flag(e.followRedirects));
      rc = curl_easy_perform(handle);

      double totalTime = 0;
      curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &totalTime);
      response->responseTime = static_cast<int32_t>(totalTime * 1000);
      long status = 0;
      curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
      // Read even after a failure, so a response cut off by the size limit still shows its status.
      // It is 0 when no response arrived.
      response->statusCode = static_cast<int32_t>(status);
      char *effectiveUrl = nullptr;
      if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl != nullptr)
         response->url = SharedString(String(effectiveUrl));
   }
   // Success means that the transfer completed. A 404 also lands here and leaves the error message
   // unset.
   if (rc == CURLE_OK)
   {
      ovlog_debug_tag(L"ovsl.http", 6, L"%ls %ls: status %d, %u bytes received in %d ms", method, logUrl.cstr(), response->statusCode,
                      static_cast<unsigned int>(response->body.size()), response->responseTime);
   }
   else
   {
      response->errorMessage = FailureMessage(rc, sink, guard, errorBuffer);
      ovlog_debug_tag(L"ovsl.http", 6, L"%ls %ls failed: %ls", method, logUrl.cstr(), response->errorMessage.cstr());
   }
   // The handle can outlive this call, so it must not keep pointers to the list freed below or to
   // this function's locals.
   curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
   curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
   curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, nullptr);
   curl_slist_free_all(headerList);
}
