// The HFCL controller's JSON API: login by user name and password, which
// answers with an authorization header line kept per domain; requests that
// send it back; one new login and one repeat when the controller answers 401.
#include "hfcl.h"
#include "wlanlink.h"

#include <ovcore-classes-wirelessdomain.h>
#include <ovsrvflags.h>
#include <ovlog.h>

#include <cstring>

namespace
{
// Receives the header line from the curl callback; it stays empty when the answer has no such
// header.
struct AuthorizationCapture
{
   std::string line;
};

// libcurl calls this for each header line, with data that is not null-terminated. Any return value
// other than the full length makes it fail the transfer.
size_t AuthorizationHeaderCallback(char *data, size_t size, size_t count, void *context)
{
   size_t length = size * count;
   // The length is tested first so that the comparison stays inside the buffer: 15 bytes of prefix
   // and at least two more.
   if ((length >= 17) && (strncmp(data, "Authorization: ", 15) == 0))
   {
      std::string line(data, length);
      // The line is later sent back as a request header, so its line ending must go.
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
         line.pop_back();
      if (line.size() > 511)
      {
         ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Authorization header is too long (%u bytes)", static_cast<unsigned>(length));
         // Returning 0 aborts the transfer, so an overlong line makes the login fail instead of
         // being stored cut short.
         return 0;
      }
      // The whole line is kept, name included, ready for addHeader. If the header comes more than
      // once, the last one wins.
      static_cast<AuthorizationCapture *>(context)->line = line;
   }
   return length;
}

// The header line of a new login; empty on failure (logged).
std::string HfclLogin(const std::string &baseUrl, const std::string &login, const std::string &stored)
{
   std::string password = DecryptDomainPassword(login, stored);
   if (!IsHeaderSafe(login) || !IsHeaderSafe(password))
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Login or password holds a line break and is refused");
      return std::string();
   }
   HttpRequest request(2048);
   std::string url = (baseUrl + "/api/login/").substr(0, 255);
   if (request.handle() == nullptr || !request.setUrl(url.c_str(), HFCL_DEBUG_TAG))
      return std::string();
   AuthorizationCapture capture;
   curl_easy_setopt(request.handle(), CURLOPT_HEADERFUNCTION, AuthorizationHeaderCallback);
   // curl keeps only this pointer, so capture must live until performLogin returns.
   curl_easy_setopt(request.handle(), CURLOPT_HEADERDATA, &capture);
   json_t *body = json_pack("{s:s, s:s}", "username", login.c_str(), "password", password.c_str());
   request.setJsonBody(body);
   json_decref(body);
   ovlog_debug_tag(HFCL_DEBUG_TAG, 9, L"Sending login request to %hs", url.c_str());
   if (!request.performLogin(HFCL_DEBUG_TAG))
      return std::string();
   // A login that succeeds over HTTP but brings no header returns the empty line, which
   // LoginForDomain treats as a failure.
   if (capture.line.empty())
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Authorization token not provided in login response (likely incorrect credentials)");
   return capture.line;
}

// Returns a new reference, or null for a transfer error, an HTTP status other than 200, an empty
// body or a parse failure. The header is the complete line captured at login.
json_t *HfclSendRequest(const std::string &baseUrl, const std::string &endpoint, const std::string &header, json_t *body)
{
   HttpRequest request(32768);
   std::string url = (baseUrl + "/api/" + endpoint).substr(0, 255);
   if (request.handle() == nullptr || !request.setUrl(url.c_str(), HFCL_DEBUG_TAG))
      return nullptr;
   request.addHeader(header.c_str());
   if (body != nullptr)
      request.setJsonBody(body);
   else
      request.addHeader("Content-Type: application/json");
   long status;
   CURLcode code = request.perform(&status);
   if (code != CURLE_OK)
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Call to curl_easy_perform(%hs) failed (%d: %hs)", url.c_str(), code, request.errorText(code));
      return nullptr;
   }
   ovlog_debug_tag(HFCL_DEBUG_TAG, 7, L"Got %d bytes from %hs", static_cast<int>(request.response().size()), url.c_str());
   if (status != 200)
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Error response from controller: HTTP response code is %d", static_cast<int>(status));
      return nullptr;
   }
   if (request.response().size() == 0)
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Empty response from controller");
      return nullptr;
   }
   return request.parseResponse(HFCL_DEBUG_TAG);
}

// A new login stored for the domain; false (logged) on failure.
bool LoginForDomain(WirelessDomain *domain, const std::string &baseUrl, std::string *header)
{
   *header = HfclLogin(baseUrl, ReadDomainAttribute(domain, L"hfcl.login"), ReadDomainAttribute(domain, L"hfcl.password"));
   if (header->empty())
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Login to controller at %hs failed", baseUrl.c_str());
      return false;
   }
   // Stored only after a successful login, under the domain's id, so later requests can skip the
   // login. The caller gets the same line through header for its repeat.
   SetDomainSession(domain->getId(), *header);
   ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Login to controller at %hs successful", baseUrl.c_str());
   return true;
}

// The reply's own status: a success keeps the document, anything else
// releases it (logged) and gives the status.
json_t *CheckReplyStatus(json_t *reply, int *status)
{
   *status = static_cast<int>(JsonNumber(reply, "status", -1));
   // This is the "status" member inside the document, not the HTTP status. A document without it
   // reads as -1 and is rejected.
   if ((*status >= 200) && (*status <= 299))
      return reply;
   std::string message = JsonHasText(reply, "msg") ? JsonText(reply, "msg") : std::string("error message not provided");
   ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Error response from controller: status code %d (%hs)", *status, message.c_str());
   // Consumes the caller's reference, which is why callers overwrite their pointer with the
   // result.
   json_decref(reply);
   return nullptr;
}
} // namespace

// The body stays the caller's and may be sent twice; the reply is a new reference that the caller
// releases. Null covers every failure, with no distinction between them.
json_t *HfclRequest(WirelessDomain *domain, const std::string &endpoint, json_t *body)
{
   // Checked before any network work, so no new request starts once the server is shutting down.
   if (IsServerFlagSet(AF_SHUTDOWN))
      return nullptr;
   char *bodyText = (body != nullptr) ? json_dumps(body, JSON_COMPACT) : nullptr;
   ovlog_debug_tag(HFCL_DEBUG_TAG, 7, L"Sending request to controller for domain %ls [%u]: endpoint=%hs, data=%hs", domain->getName(),
                   domain->getId(), endpoint.c_str(), (bodyText != nullptr) ? bodyText : "(null)");
   // json_dumps allocates the text and leaves it to the caller to free; free accepts the null used
   // when there is no body.
   free(bodyText);
   std::string baseUrl = ReadDomainAttribute(domain, L"hfcl.base-url");
   if (baseUrl.empty())
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 5, L"Controller base URL not provided");
      return nullptr;
   }
   // The header of an earlier login is reused, and a login comes first only when none is stored.
   std::string header = GetDomainSession(domain->getId());
   if (header.empty() && !LoginForDomain(domain, baseUrl, &header))
      return nullptr;
   json_t *reply = HfclSendRequest(baseUrl, endpoint, header, body);
   if (reply == nullptr)
      return nullptr;
   int status;
   reply = CheckReplyStatus(reply, &status);
   // Only a document with status 401 goes on to a new login. A status of 404, for example, returns
   // null at once, as does a failed transfer above.
   if ((reply != nullptr) || (status != 401))
      return reply;
   if (!LoginForDomain(domain, baseUrl, &header))
      return nullptr;
   // Sent with the header just obtained. A second 401 ends in null without another login, so
   // rejected credentials cannot cause a loop.
   reply = HfclSendRequest(baseUrl, endpoint, header, body);
   return (reply != nullptr) ? CheckReplyStatus(reply, &status) : nullptr;
}
