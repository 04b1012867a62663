// The Jira link's session and issue operations: a login that rebuilds the
// HTTP handle, the connection check, issue creation and comments, and the
// issue address.
#include "jira-link.h"

#include <ovcore-kernel-configvars.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsecret.h>
#include <ovtext.h>
#include <ovunicode-string.h>
#include <ovversion.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace
{
// Talks to Jira's REST API over one HTTP handle, guarded by m_lock. openIssue and addComment first
// call checkConnection, which tests the session and logs in again if needed, then take the lock
// and post JSON. Settings are read from the configuration at each use, so changes need no new
// link. Comments that were accepted are remembered for a limited time, and isOwnComment uses that
// list to recognise them when they come back.
const char *const DEFAULT_SERVER_URL = "https://jira.example.com";
const wchar_t *const DEFAULT_SERVER_URL_W = L"https://jira.example.com";
// The longest summary Jira takes.
const size_t SUMMARY_LENGTH = 255;

// Null stands for the system clock; atomic, so it can be replaced while another thread reads it.
std::atomic<time_t (*)()> s_clock{nullptr};

// Of the failing codes 403 alone is reported as denied access; a 401, for instance, becomes an
// internal error.
uint32_t StatusResult(long status)
{
   return (status == 403) ? RCC_HELPDESK_LINK_ACCESS_DENIED : RCC_HELPDESK_LINK_INTERNAL_ERROR;
}

struct JsonRelease
{
   void operator()(json_t *value) const { json_decref(value); }
};
using JsonDocument = std::unique_ptr<json_t, JsonRelease>;

json_t *TextOrNull(const wchar_t *text)
{
   return (text != nullptr) ? json_string(WideToUTF8(text).c_str()) : json_null();
}

// Returns a new reference. json_object_set_new and the "o" format take over the values they get,
// so releasing the returned document releases the whole tree.
json_t *IssueBody(const wchar_t *description, const std::string &projectCode, const std::string &componentId)
{
   json_t *fields = json_object();
   if (!componentId.empty())
      json_object_set_new(fields, "components", json_pack("[{s:s}]", "id", componentId.c_str()));
   json_object_set_new(fields, "project", json_pack("{s:s}", "key", projectCode.c_str()));
   if (description != nullptr)
   {
      // The summary is cut and the description is not: a text of 300 characters gives a
      // 255-character summary and stays whole in the description field.
      std::wstring summary(description);
      if (summary.length() > SUMMARY_LENGTH)
         summary.resize(SUMMARY_LENGTH);
      json_object_set_new(fields, "summary", TextOrNull(summary.c_str()));
   }
   else
   {
      json_object_set_new(fields, "summary", json_null());
   }
   json_object_set_new(fields, "description", TextOrNull(description));
   char issueType[32];
   ConfigReadStrUTF8(L"Jira.IssueType", issueType, sizeof(issueType), "Task");
   json_object_set_new(fields, "issuetype", json_pack("{s:s}", "name", issueType));
   return json_pack("{s:o}", "fields", fields);
}
} // namespace

time_t JiraNow()
{
   time_t (*clock)() = s_clock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetJiraClock(time_t (*clock)())
{
   s_clock.store(clock);
}

std::string JiraServerUrl()
{
   char *url = ConfigReadStrUTF8(L"Jira.ServerURL", DEFAULT_SERVER_URL);
   std::string text = (url != nullptr) ? url : DEFAULT_SERVER_URL;
   free(url);
   return text;
}

std::wstring JiraServerUrlW()
{
   wchar_t *url = ConfigReadStr(L"Jira.ServerURL", DEFAULT_SERVER_URL_W);
   std::wstring text = (url != nullptr) ? url : DEFAULT_SERVER_URL_W;
   free(url);
   return text;
}

void JiraLink::applyCredentials()
{
   char login[128], password[128];
   ConfigReadStrUTF8(L"Jira.Login", login, sizeof(login), "orvane");
   ConfigReadStrUTF8(L"Jira.Password", password, sizeof(password), "");
   // Decrypts in place: the buffer is both source and destination.
   DecryptPasswordA(login, password, password, sizeof(password));
   curl_easy_setopt(m_http.handle(), CURLOPT_USERNAME, login);
   curl_easy_setopt(m_http.handle(), CURLOPT_PASSWORD, password);
   // libcurl keeps its own copy of string options, so the local buffer can be wiped once the
   // option is set.
   explicit_bzero(password, sizeof(password));
   bool verify = ConfigReadBoolean(L"Jira.VerifyPeer", true);
   curl_easy_setopt(m_http.handle(), CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
   // 2 makes libcurl match the certificate against the host name; Jira.VerifyPeer switches this
   // and the chain check together.
   curl_easy_setopt(m_http.handle(), CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
}

CurlReply JiraLink::post(const std::string &url, json_t *body)
{
   char *text = json_dumps(body, JSON_COMPACT);
   CurlReply reply = m_http.post(url, text);
   free(text);
   return reply;
}

uint32_t JiraLink::login()
{
   // The handle comes first, since applyCredentials sets its options on it. Called with m_lock
   // held.
   if (!m_http.reset("Orvane Jira Link/" ORVANE_VERSION_STRING_A,
                     {"Content-Type: application/json;codepage=utf8", "Accept: application/json"}, true))
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   applyCredentials();
   CurlReply reply = m_http.get(JiraServerUrl() + "/rest/api/2/myself");
   if (!reply.completed)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed: %hs", m_http.errorText());
      return RCC_HELPDESK_LINK_COMM_FAILURE;
   }
   ovlog_debug_tag(JIRA_DEBUG_TAG, 7, L"GET request completed, data: %hs", reply.body.c_str());
   if (reply.status == 200)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Jira login successful");
      return RCC_SUCCESS;
   }
   ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Jira login failed, HTTP response code %03d", static_cast<int>(reply.status));
   return StatusResult(reply.status);
}

// Takes m_lock itself and releases it on return. An answer of 200 keeps the present handle; no
// handle, a failed transfer or another status falls through to a fresh login, so one check can
// send two requests.
bool JiraLink::checkConnection()
{
   std::lock_guard<Mutex> guard(m_lock);
   if (m_http.isOpen())
   {
      // Applied again so that a changed login, password or verification setting takes effect on an
      // existing handle.
      applyCredentials();
      CurlReply reply = m_http.get(JiraServerUrl() + "/rest/api/2/myself");
      if (reply.completed)
      {
         ovlog_debug_tag(JIRA_DEBUG_TAG, 7, L"GET request completed, data: %hs", reply.body.c_str());
         if (reply.status == 200)
            return true;
         ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Jira connection check: HTTP response code is %03d", static_cast<int>(reply.status));
      }
      else
      {
         ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed (%hs)", m_http.errorText());
      }
   }
   return login() == RCC_SUCCESS;
}

uint32_t JiraLink::openIssue(const wchar_t *description, wchar_t *reference)
{
   // Called before the lock below because it locks m_lock itself. Its bool drops the reason, so a
   // login refused with 403 is also reported as a communication failure.
   if (!checkConnection())
      return RCC_HELPDESK_LINK_COMM_FAILURE;
   std::lock_guard<Mutex> guard(m_lock);
   ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Creating new issue in Jira with description \"%ls\"", (description != nullptr) ? description : L"");

   char projectCode[32];
   ConfigReadStrUTF8(L"Jira.ProjectCode", projectCode, sizeof(projectCode), "ORVANE");
   wchar_t componentName[128];
   ConfigReadStr(L"Jira.ProjectComponent", componentName, 128, L"");
   // Empty when no component is configured or none was found; IssueBody then omits the field.
   std::string componentId = (componentName[0] != 0) ? componentMember(projectCode, componentName) : std::string();

   JsonDocument body(IssueBody(description, projectCode, componentId));
   char *bodyText = json_dumps(body.get(), JSON_COMPACT);
   ovlog_debug_tag(JIRA_DEBUG_TAG, 7, L"Issue creation request: %hs", (bodyText != nullptr) ? bodyText : "");
   free(bodyText);
   CurlReply reply = post(JiraServerUrl() + "/rest/api/2/issue", body.get());
   if (!reply.completed)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed (%hs)", m_http.errorText());
      return RCC_HELPDESK_LINK_COMM_FAILURE;
   }
   ovlog_debug_tag(JIRA_DEBUG_TAG, 7, L"POST request completed, data: %hs", reply.body.c_str());
   if (reply.status != 201)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Cannot create issue in Jira (HTTP response code %03d)", static_cast<int>(reply.status));
      return StatusResult(reply.status);
   }
   JsonDocument answer(json_loads(reply.body.c_str(), 0, nullptr));
   if (answer == nullptr)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Cannot create issue in Jira (error parsing server response)");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   // Borrowed from answer, so the text is copied before answer goes out of scope.
   json_t *key = json_object_get(answer.get(), "key");
   if (!json_is_string(key))
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Cannot create issue in Jira (cannot extract issue key)");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   // The caller's buffer must hold MAX_HELPDESK_REF_LEN characters; it is written on success
   // alone.
   wcslcpy(reference, UTF8ToWide(json_string_value(key)).c_str(), MAX_HELPDESK_REF_LEN);
   ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Created new issue in Jira with reference \"%ls\"", reference);
   return RCC_SUCCESS;
}

uint32_t JiraLink::addComment(const wchar_t *reference, const wchar_t *text)
{
   if (!checkConnection())
      return RCC_HELPDESK_LINK_COMM_FAILURE;
   std::lock_guard<Mutex> guard(m_lock);
   ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Adding comment to Jira issue \"%ls\" (comment text \"%ls\")", reference,
                   (text != nullptr) ? text : L"");
   JsonDocument body(json_pack("{s:o}", "body", TextOrNull(text)));
   CurlReply reply = post(JiraServerUrl() + "/rest/api/2/issue/" + CurlEscape(WideToUTF8(reference)) + "/comment", body.get());
   if (!reply.completed)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed: %hs", m_http.errorText());
      return RCC_HELPDESK_LINK_COMM_FAILURE;
   }
   ovlog_debug_tag(JIRA_DEBUG_TAG, 7, L"POST request completed, data: %hs", reply.body.c_str());
   if (reply.status != 201)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Cannot add comment to Jira issue \"%ls\" (HTTP response code %03d)", reference,
                      static_cast<int>(reply.status));
      return StatusResult(reply.status);
   }
   // Recorded after a 201 and still under m_lock, so an isOwnComment call for this comment waits
   // until it is in the list. A null text is sent as JSON null but remembered as an empty string.
   time_t now = JiraNow();
   forgetOldComments(now);
   m_recentComments.push_back(PostedComment{now, reference, (text != nullptr) ? text : L""});
   ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Added comment to Jira issue \"%ls\"", reference);
   return RCC_SUCCESS;
}

// Builds the address from configuration and the key without asking Jira: ABC-7 gives the server
// address followed by /browse/ABC-7. A longer result is cut to size.
bool JiraLink::getIssueUrl(const wchar_t *reference, wchar_t *url, size_t size)
{
   wcslcpy(url, (JiraServerUrlW() + L"/browse/" + reference).c_str(), size);
   return true;
}

// The caller holds m_lock. An entry exactly JIRA_OWN_COMMENT_TTL old stays; one second more
// removes it.
void JiraLink::forgetOldComments(time_t now)
{
   m_recentComments.remove_if([now](const PostedComment &comment) { return now - comment.time > JIRA_OWN_COMMENT_TTL; });
}

// Both key and text must match exactly. A match leaves the entry in place, so a repeated event for
// the same comment is recognised too until it expires.
bool JiraLink::isOwnComment(const std::wstring &issueKey, const std::wstring &text)
{
   std::lock_guard<Mutex> guard(m_lock);
   forgetOldComments(JiraNow());
   for (const PostedComment &comment : m_recentComments)
   {
      if ((comment.issueKey == issueKey) && (comment.text == text))
         return true;
   }
   return false;
}
