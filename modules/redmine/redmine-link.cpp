// The Redmine link's operations: the handle rebuilt after a failed check,
// issue creation, the issue's open or closed state, and its address.
#include "redmine-link.h"

#include <ovcore-kernel-configvars.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode-string.h>
#include <ovversion.h>

#include <jansson.h>

#include <cstring>
#include <memory>

namespace
{
// Creates issues in Redmine and reads their state over its REST API. Each operation first calls
// checkConnection(), which tests the current HTTP handle and rebuilds it if needed, then takes the
// lock and sends its own request. Replies go through logged() for transport errors, then a check
// of the HTTP status, and last to a function that reads the JSON. A request that did not complete
// is reported as a communication failure, other problems as access denied or an internal error.
const char *const DEFAULT_SERVER_URL = "http://localhost";

// Lets unique_ptr drop a jansson reference. It is for documents this code owns, from json_loads()
// or json_pack(); values got with json_object_get() or json_array_get() are borrowed and must not
// be wrapped.
struct JsonRelease
{
   void operator()(json_t *value) const { json_decref(value); }
};
using JsonDocument = std::unique_ptr<json_t, JsonRelease>;

// Just 403 is told apart; any other unexpected status, 401 included, becomes an internal error.
uint32_t StatusResult(long status)
{
   return (status == 403) ? RCC_HELPDESK_LINK_ACCESS_DENIED : RCC_HELPDESK_LINK_INTERNAL_ERROR;
}

// A reply of {"issue": {"id": 42}} gives the reference "42". The buffer must hold
// MAX_HELPDESK_REF_LEN wide characters, and it is written on success alone.
uint32_t CreatedIssue(const CurlReply &reply, wchar_t *reference)
{
   JsonDocument answer(json_loads(reply.body.c_str(), 0, nullptr));
   if (answer == nullptr)
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: cannot create issue (error parsing server response)");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   json_t *issue = json_object_get(answer.get(), "issue");
   if (issue == nullptr)
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: cannot create issue (invalid response)");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   json_t *id = json_object_get(issue, "id");
   // Also false for a missing id, since the jansson type checks accept null.
   if (!json_is_integer(id))
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: cannot create issue (cannot extract issue ID)");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   swprintf(reference, MAX_HELPDESK_REF_LEN, L"%lld", static_cast<long long>(json_integer_value(id)));
   ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: created new issue with reference \"%ls\"", reference);
   return RCC_SUCCESS;
}

// Sets the flag on success and leaves it untouched on failure, so callers must look at the result
// code first.
uint32_t IssueState(const CurlReply &reply, bool *open)
{
   JsonDocument answer(json_loads(reply.body.c_str(), 0, nullptr));
   if (answer == nullptr)
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: cannot get issue state (error parsing server response)");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   json_t *issues = json_object_get(answer.get(), "issues");
   // The array must be there and be empty. A reply without "issues" is an error and must not pass
   // for a closed issue.
   if (json_is_array(issues) && (json_array_size(issues) == 0))
   {
      *open = false;
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: issue is not listed, assuming closed");
      return RCC_SUCCESS;
   }
   // Gives null when "issues" is missing or no array, which the next check catches.
   json_t *first = json_array_get(issues, 0);
   if (!json_is_object(first))
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: cannot get issue state (invalid response)");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   // The inner lookup may give null, and the outer one then gives null too, so one type check
   // covers both levels.
   json_t *closed = json_object_get(json_object_get(first, "status"), "is_closed");
   if (!json_is_boolean(closed))
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: cannot get issue state (status/is_closed unavailable)");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   *open = !json_is_true(closed);
   ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: issue state is %ls", *open ? L"OPEN" : L"CLOSED");
   return RCC_SUCCESS;
}
} // namespace

// Server address, key and certificate check are read once, so a change to them takes effect with a
// new object. No handle is opened here; the first checkConnection() does that.
RedmineLink::RedmineLink()
{
   char *url = ConfigReadStrUTF8(L"Redmine.ServerURL", DEFAULT_SERVER_URL);
   m_serverUrl = (url != nullptr) ? url : DEFAULT_SERVER_URL;
   free(url);
   char key[64];
   ConfigReadStrUTF8(L"Redmine.ApiKey", key, sizeof(key), "");
   m_apiKey = key;
   // The key has been copied to the member, so the copy on the stack is wiped.
   explicit_bzero(key, sizeof(key));
   m_verifyPeer = ConfigReadBoolean(L"Redmine.VerifyPeer", true);
}

RedmineLink::~RedmineLink()
{
   std::fill(m_apiKey.begin(), m_apiKey.end(), '\0');
}

// The key opens the query string, so any further query must begin with "&": "&issue_id=42" gives
// "/issues.json?key=...&issue_id=42" after the server's address. The caller escapes the values in
// it.
std::string RedmineLink::requestUrl(const char *path, const std::string &query) const
{
   return m_serverUrl + path + "?key=" + CurlEscape(m_apiKey) + query;
}

// Replaces the handle with a new one that carries the JSON headers and the setting for certificate
// checks. It takes no lock itself; checkConnection() calls it with m_lock held.
uint32_t RedmineLink::reconnect()
{
   if (!m_http.reset("Orvane Redmine Link/" ORVANE_VERSION_STRING_A,
                     {"Accept: application/json", "Content-Type: application/json; charset=UTF-8"}, m_verifyPeer))
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: call to curl_easy_init() failed");
      return RCC_HELPDESK_LINK_INTERNAL_ERROR;
   }
   return RCC_SUCCESS;
}

// Hands the reply on unchanged, so it can wrap a request in place. The error text belongs to the
// handle's last request, so this must run under the same lock as the request.
CurlReply RedmineLink::logged(CurlReply reply)
{
   if (!reply.completed)
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: call to curl_easy_perform() failed: %hs", m_http.errorText());
   return reply;
}

// Asks for the current user, which needs a working server and an accepted key. Anything but a 200
// leads to a new handle.
bool RedmineLink::checkConnection()
{
   std::lock_guard<Mutex> guard(m_lock);
   if (m_http.isOpen())
   {
      CurlReply reply = logged(m_http.get(requestUrl("/users/current.json")));
      if (reply.completed)
      {
         ovlog_debug_tag(REDMINE_DEBUG_TAG, 7, L"RedMine: GET request completed, data: %hs", reply.body.c_str());
         if (reply.status == 200)
            return true;
         ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: check connection HTTP response code %03d", static_cast<int>(reply.status));
      }
   }
   // Also the way in for the first call, when no handle is open. The new handle is not tried out,
   // so true means that a request can be sent; a server still out of reach shows up in the
   // caller's own request.
   return reconnect() == RCC_SUCCESS;
}

uint32_t RedmineLink::openIssue(const wchar_t *description, wchar_t *reference)
{
   if (!checkConnection())
      return RCC_HELPDESK_LINK_COMM_FAILURE;
   // Taken after checkConnection() has returned, because that method locks m_lock itself.
   std::lock_guard<Mutex> guard(m_lock);
   ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: create helpdesk issue with description \"%ls\"", (description != nullptr) ? description : L"");
   std::string subject = WideToUTF8(description);
   // The project, tracker, status and priority are read for each issue, so changes to them apply
   // without a new link.
   JsonDocument body(json_pack("{s:{s:i, s:i, s:i, s:i, s:s}}", "issue", "project_id", ConfigReadInt(L"Redmine.ProjectId", 1), "tracker_id",
                               ConfigReadInt(L"Redmine.TrackerId", 3), "status_id", ConfigReadInt(L"Redmine.StatusId", 1), "priority_id",
                               ConfigReadInt(L"Redmine.PriorityId", 2), "subject", subject.c_str()));
   char *text = json_dumps(body.get(), JSON_COMPACT);
   CurlReply reply = logged(m_http.post(requestUrl("/issues.json"), text));
   // json_dumps() allocates the text with malloc(), and it has to live until the request is done.
   free(text);
   if (!reply.completed)
      return RCC_HELPDESK_LINK_COMM_FAILURE;
   ovlog_debug_tag(REDMINE_DEBUG_TAG, 7, L"RedMine: POST request completed, data: %hs", reply.body.c_str());
   // Redmine answers 201 when it has created an issue, so even a 200 is not taken as success here.
   if (reply.status != 201)
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: cannot create issue (HTTP response code %03d)", static_cast<int>(reply.status));
      return StatusResult(reply.status);
   }
   return CreatedIssue(reply, reference);
}

uint32_t RedmineLink::getIssueState(const wchar_t *reference, bool *open)
{
   if (!checkConnection())
      return RCC_HELPDESK_LINK_COMM_FAILURE;
   std::lock_guard<Mutex> guard(m_lock);
   ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: reading state for issue \"%ls\"", reference);
   // Searches the issue list by id instead of reading the issue itself, so an issue that is not
   // found comes back as an empty array with status 200, which IssueState() takes as closed.
   CurlReply reply = logged(m_http.get(requestUrl("/issues.json", "&issue_id=" + CurlEscape(WideToUTF8(reference)))));
   if (!reply.completed)
      return RCC_HELPDESK_LINK_COMM_FAILURE;
   ovlog_debug_tag(REDMINE_DEBUG_TAG, 7, L"RedMine: GET request completed, data: %hs", reply.body.c_str());
   if (reply.status != 200)
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 4, L"RedMine: cannot get issue state (HTTP response code %03d)", static_cast<int>(reply.status));
      return StatusResult(reply.status);
   }
   return IssueState(reply, open);
}

bool RedmineLink::getIssueUrl(const wchar_t *reference, wchar_t *url, size_t size)
{
   wcslcpy(url, (UTF8ToWide(m_serverUrl.c_str()) + L"/issues/" + reference).c_str(), size);
   return true;
}
