// UniFi requests: the URL layout of appliances and of other controllers, the
// API key header, the login that yields the session cookie, and the one
// re-login when a request with the cached cookie fails.
#include "unifi.h"
#include "wlanlink.h"

#include <ovcore-classes-wirelessdomain.h>
#include <ovsrvflags.h>
#include <ovlog.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace
{
// Sends authenticated requests to the controller and returns the parsed JSON, or null on failure.
// UnifiRequest chooses the credentials in a fixed order: API key, stored session cookie, new
// login. Cookies are gathered by the header callback while the login runs and are stored per
// domain id, which is the state that successive calls share. A failure with a stored cookie leads
// to one new login and one repeat, whereas a failure with a key or a fresh cookie is final.
size_t SetCookieHeaderCallback(char *data, size_t size, size_t count, void *context)
{
   size_t length = size * count;
   // The data libcurl passes is not zero-terminated, so each scan is bounded by the length. Header
   // names are compared without regard to case.
   if ((length > 12) && (strncasecmp(data, "Set-Cookie:", 11) == 0))
   {
      size_t pos = 11;
      while (pos < length && (data[pos] == ' ' || data[pos] == '\t'))
         pos++;
      size_t end = pos;
      // Stops at the first semicolon, which drops the attributes: "Set-Cookie: TOKEN=t2; Path=/"
      // yields "TOKEN=t2".
      while (end < length && data[end] != ';' && data[end] != '\r' && data[end] != '\n')
         end++;
      std::string cookie(data + pos, end - pos);
      auto output = static_cast<std::string *>(context);
      if (!cookie.empty())
      {
         if (!output->empty() && (output->size() + 2 <= 1023))
            *output += "; ";
         if (output->size() + cookie.size() <= 1022)
            *output += cookie;
      }
   }
   // The full length is returned for other headers as well, because libcurl aborts the transfer
   // when a callback reports a different count.
   return length;
}

bool IsAppliance(WirelessDomain *domain)
{
   std::string flag = ReadDomainAttribute(domain, L"unifi.isAppliance");
   // The lambda takes an unsigned char because tolower is undefined for negative char values.
   std::transform(flag.begin(), flag.end(), flag.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
   return (flag == "1") || (flag == "on") || (flag == "yes") || (flag == "true");
}

// The cookie of a new login; empty on failure (logged).
std::string UnifiLogin(const std::string &baseUrl, const std::string &login, const std::string &password, bool appliance)
{
   HttpRequest request(2048);
   std::string url = (baseUrl + (appliance ? "/api/login" : "/api/auth/login")).substr(0, 255);
   if (request.handle() == nullptr || !request.setUrl(url.c_str(), UNIFI_DEBUG_TAG))
      return std::string();
   std::string cookie;
   curl_easy_setopt(request.handle(), CURLOPT_COOKIEFILE, "");
   curl_easy_setopt(request.handle(), CURLOPT_HEADERFUNCTION, SetCookieHeaderCallback);
   // SetCookieHeaderCallback appends to this string during performLogin, so it is complete only
   // after that call.
   curl_easy_setopt(request.handle(), CURLOPT_HEADERDATA, &cookie);
   json_t *body = json_pack("{s:s, s:s}", "username", login.c_str(), "password", password.c_str());
   // Only the /api/auth/login layout gets this member. json_object_set_new takes over the
   // reference to the value.
   if (!appliance)
      json_object_set_new(body, "rememberMe", json_true());
   request.setJsonBody(body);
   json_decref(body);
   ovlog_debug_tag(UNIFI_DEBUG_TAG, 9, L"Sending login request to %hs", url.c_str());
   if (!request.performLogin(UNIFI_DEBUG_TAG))
      return std::string();
   // The controller accepted the login, but the empty result makes the callers treat it as failed,
   // since there is nothing to authenticate with.
   if (cookie.empty())
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"Login did not return cookie");
   return cookie;
}

// A login with the domain's credentials, its cookie stored; empty on failure.
std::string LoginForDomain(WirelessDomain *domain, const std::string &baseUrl, bool appliance)
{
   std::string login = ReadDomainAttribute(domain, L"unifi.login");
   // The login name takes part in the decryption, so it has to be read first. The line break check
   // comes afterwards because it must see the decrypted text.
   std::string password = DecryptDomainPassword(login, ReadDomainAttribute(domain, L"unifi.password"));
   if (!IsHeaderSafe(login) || !IsHeaderSafe(password))
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"Login or password holds a line break and is refused");
      return std::string();
   }
   std::string cookie = UnifiLogin(baseUrl, login, password, appliance);
   // A failed login stores nothing, so an empty cookie never becomes the domain's session.
   if (!cookie.empty())
      SetDomainSession(domain->getId(), cookie);
   return cookie;
}

// Performs one GET-style exchange without any retry. Transport errors, a status other than 200, an
// empty body and an unparsable one all give null, so the caller cannot tell them apart. The caller
// releases the returned JSON.
json_t *UnifiSendRequest(WirelessDomain *domain, const std::string &url, const std::string &extraHeader, const std::string &cookie)
{
   HttpRequest request(32768);
   if (request.handle() == nullptr || !request.setUrl(url.c_str(), UNIFI_DEBUG_TAG))
      return nullptr;
   if (!cookie.empty())
      curl_easy_setopt(request.handle(), CURLOPT_COOKIE, cookie.c_str());
   request.addHeader("Content-Type: application/json");
   if (!extraHeader.empty())
      request.addHeader(extraHeader.c_str());
   long status;
   CURLcode code = request.perform(&status);
   if (code != CURLE_OK)
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"Call to curl_easy_perform(%hs) failed (%d: %hs)", url.c_str(), code, request.errorText(code));
      return nullptr;
   }
   ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, L"Got %d bytes from %hs", static_cast<int>(request.response().size()), url.c_str());
   ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, L"Response from controller: HTTP response code is %d", static_cast<int>(status));
   if (status != 200)
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"Error response from controller: HTTP response code is %d", static_cast<int>(status));
      // Matters most for a cookie from a login just made: UnifiRequest does not retry then, and
      // without this the refused cookie would be reused by the next call. Other statuses leave the
      // session alone here.
      if ((status == 401) && (domain != nullptr))
      {
         ClearDomainSession(domain->getId());
         ovlog_debug_tag(UNIFI_DEBUG_TAG, 4, L"Authorization failed (HTTP 401), cleared cached cookie");
      }
      return nullptr;
   }
   if (request.response().size() == 0)
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"Empty response from controller");
      return nullptr;
   }
   return request.parseResponse(UNIFI_DEBUG_TAG);
}
} // namespace

json_t *UnifiRequest(WirelessDomain *domain, const char *endpoint)
{
   // No new request is begun once the server is shutting down.
   if (IsServerFlagSet(AF_SHUTDOWN))
      return nullptr;
   ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, L"Sending request to controller for domain %ls [%u]: endpoint=%hs, data=%hs", domain->getName(),
                   domain->getId(), endpoint, "(null)");
   std::string baseUrl = NormaliseBaseUrl(ReadDomainAttribute(domain, L"unifi.base-url"));
   if (baseUrl.empty())
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"Controller base URL not provided");
      return nullptr;
   }
   std::string site = ReadDomainAttribute(domain, L"unifi.site");
   if (site.empty())
      site = "default";
   bool appliance = IsAppliance(domain);

   std::string token = ReadDomainAttribute(domain, L"unifi.token");
   std::string extraHeader, cookie;
   bool cachedCookie = false;
   // A configured key rules out the cookie and the login, and a refused key ends the call instead
   // of falling back to them.
   if (!token.empty())
   {
      if (!IsHeaderSafe(token))
      {
         ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"Controller API token holds a line break and is refused");
         return nullptr;
      }
      extraHeader = ("X-API-KEY: " + token).substr(0, 523);
   }
   else if (!(cookie = GetDomainSession(domain->getId())).empty())
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, L"Using cached cookie for controller authentication");
      // Marks the one case worth repeating: a stored cookie may have expired, while a fresh one
      // has not had time to.
      cachedCookie = true;
   }
   else
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, L"Controller API token not provided, attempting to login");
      cookie = LoginForDomain(domain, baseUrl, appliance);
      if (cookie.empty())
      {
         ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"Login to controller at %hs failed", baseUrl.c_str());
         return nullptr;
      }
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, L"Login to controller at %hs successful", baseUrl.c_str());
   }

   ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, appliance ? L"Controller is an appliance" : L"Controller is not an appliance");
   // The site is escaped because it is a single path segment, while the endpoint keeps its slash.
   // Site "default" and "stat/sta" give "/proxy/network/api/s/default/stat/sta" after the base
   // URL, or "/api/s/default/stat/sta" on an appliance.
   std::string url = (baseUrl + (appliance ? "/api/s/" : "/proxy/network/api/s/") + EscapeUrlPart(site) + "/" + endpoint).substr(0, 255);
   ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, L"UniFi request: url=%hs", url.c_str());
   json_t *reply = UnifiSendRequest(domain, url, extraHeader, cookie);
   // Any null reply to a stored cookie goes on to the re-login, not just a 401, as the cause is
   // not passed back.
   if ((reply != nullptr) || !cachedCookie)
      return reply;

   ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, L"Request failed with cached cookie, attempting re-login");
   // Needed for failures other than 401, which leave the session in place. If the login below
   // fails, the next call then starts without the old cookie.
   ClearDomainSession(domain->getId());
   cookie = LoginForDomain(domain, baseUrl, appliance);
   if (cookie.empty())
   {
      ovlog_debug_tag(UNIFI_DEBUG_TAG, 5, L"Re-login to controller at %hs failed", baseUrl.c_str());
      return nullptr;
   }
   ovlog_debug_tag(UNIFI_DEBUG_TAG, 7, L"Re-login to controller at %hs successful", baseUrl.c_str());
   // The header is empty because this point is reached only without an API key. The result is
   // returned as it is, which limits a call to two data requests.
   return UnifiSendRequest(domain, url, std::string(), cookie);
}
