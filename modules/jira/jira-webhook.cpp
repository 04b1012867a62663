// The route through which Jira reports new comments and status changes:
// the caller's secret checked, the event read, the server's own comments
// filtered out, and the rest handed to the alarms through the link.
#include "jira-link.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-sessions-webapi.h>
#include <ovlog.h>
#include <ovunicode-string.h>

#include <openssl/crypto.h>

#include <cstring>
#include <sstream>
#include <strings.h>

namespace
{
// RegisterJiraWebhook sets this before it builds the route, so the handler has a link from its
// first call.
JiraLink *s_link = nullptr;

// An empty setting admits nobody; the comparison takes the same time
// whatever the bytes of a wrong secret.
bool IsValidSecret(const char *given)
{
   char expected[256];
   // Read on each call and not kept, so the comparison uses the setting's current value.
   ConfigReadStrUTF8(L"Jira.Webhook.Secret", expected, sizeof(expected), "");
   size_t length = strlen(expected);
   // The length test comes before CRYPTO_memcmp, which would otherwise read past the end of a
   // shorter secret. Without the test for a length above 0, an unset secret would equal an empty
   // "secret=" parameter.
   bool valid = (length > 0) && (given != nullptr) && (strlen(given) == length) && (CRYPTO_memcmp(given, expected, length) == 0);
   // A plain memset on a buffer about to go out of scope may be optimised away; explicit_bzero is
   // not.
   explicit_bzero(expected, sizeof(expected));
   return valid;
}

const char *StringMember(json_t *object, const char *name)
{
   // Jansson answers null for a null or non-object parent, so lookups can be nested without a
   // check at each level. The text returned belongs to the document and must not outlive it.
   json_t *value = json_object_get(object, name);
   return json_is_string(value) ? json_string_value(value) : nullptr;
}

std::string Trimmed(const std::string &text)
{
   size_t first = text.find_first_not_of(" \t\r\n");
   // Text of blanks alone ends here, so the search for the last character below is sure to find
   // one. Blanks inside stay: " Won't fix " gives "Won't fix".
   if (first == std::string::npos)
      return std::string();
   size_t last = text.find_last_not_of(" \t\r\n");
   return text.substr(first, last - first + 1);
}

bool IsResolvedStatus(const char *status)
{
   char *list = ConfigReadStrUTF8(L"Jira.ResolvedStatus", "Done");
   // The stream copies the list, which is why the buffer can be freed before the entries are read.
   std::istringstream entries((list != nullptr) ? list : "Done");
   free(list);
   std::string entry;
   while (std::getline(entries, entry, ','))
   {
      // Letter case is ignored: with " Done , Closed " the status "closed" matches the second
      // entry.
      if (strcasecmp(Trimmed(entry).c_str(), status) == 0)
         return true;
   }
   return false;
}

void OnNewComment(JiraLink *link, json_t *document)
{
   json_t *comment = json_object_get(document, "comment");
   json_t *issue = json_object_get(document, "issue");
   if ((comment == nullptr) || (issue == nullptr))
      return;
   const char *text = StringMember(comment, "body");
   const char *key = StringMember(issue, "key");
   if ((text == nullptr) || (key == nullptr) || (*text == 0))
      return;
   std::wstring issueKey = UTF8ToWide(key), commentText = UTF8ToWide(text);
   ovlog_debug_tag(JIRA_DEBUG_TAG, 5, L"New comment for issue %ls: %ls", issueKey.c_str(), commentText.c_str());
   // Jira reports the server's own comments too; without this test each of them would be added to
   // the alarm a second time.
   if (!link->isOwnComment(issueKey, commentText))
      link->reportNewComment(issueKey.c_str(), commentText.c_str());
}

void OnIssueUpdated(JiraLink *link, json_t *document)
{
   const char *key = StringMember(json_object_get(document, "issue"), "key");
   if (key == nullptr)
      return;
   std::wstring issueKey = UTF8ToWide(key);
   json_t *items = json_object_get(json_object_get(document, "changelog"), "items");
   size_t index;
   json_t *item;
   // A missing changelog or items member makes this loop run zero times.
   json_array_foreach(items, index, item)
   {
      const char *field = StringMember(item, "fieldId");
      // Only the status field counts: an item for "resolution" that changes to "Done" resolves
      // nothing.
      if ((field == nullptr) || strcmp(field, "status"))
         continue;
      const char *status = StringMember(item, "toString");
      ovlog_debug_tag(JIRA_DEBUG_TAG, 6, L"Status change for issue %ls (new status %hs)", issueKey.c_str(),
                      (status != nullptr) ? status : "(null)");
      if ((status != nullptr) && IsResolvedStatus(status))
      {
         ovlog_debug_tag(JIRA_DEBUG_TAG, 5, L"Mark issue %ls as resolved", issueKey.c_str());
         link->reportResolved(issueKey.c_str());
      }
   }
}

int HandleJiraWebhook(Context *context)
{
   // Checked before the document is looked at, so a caller without the secret gets 403 even when
   // the body cannot be parsed.
   if (!IsValidSecret(context->getQueryParameter("secret")))
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 5, L"Jira webhook call from %ls rejected (missing or invalid secret)", context->getWorkstation());
      return 403;
   }
   return ProcessJiraWebhookEvent(s_link, context->getRequestDocument());
}
} // namespace

int ProcessJiraWebhookEvent(JiraLink *link, json_t *document)
{
   if (document == nullptr)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 5, L"Cannot parse webhook data");
      return 400;
   }
   const char *event = StringMember(document, "webhookEvent");
   // A document with nothing to act on is still answered 200; 400 is kept for a call without a
   // document.
   if (event == nullptr)
      return 200;
   if (!strcmp(event, "comment_created"))
      OnNewComment(link, document);
   else if (!strcmp(event, "jira:issue_updated"))
      OnIssueUpdated(link, document);
   return 200;
}

void RegisterJiraWebhook(JiraLink *link)
{
   s_link = link;
   RouteBuilder("jira-webhook").POST(HandleJiraWebhook).auth(false).acceptJson(true).standby(false).build();
   ovlog_write_tag(OVLOG_INFO, JIRA_DEBUG_TAG, L"Jira webhook registered on web API path /jira-webhook");
   char secret[256];
   ConfigReadStrUTF8(L"Jira.Webhook.Secret", secret, sizeof(secret), "");
   // Only a warning: the route stays registered, and setting a secret later is enough for calls to
   // be admitted.
   if (secret[0] == 0)
      ovlog_write_tag(OVLOG_WARNING, JIRA_DEBUG_TAG, L"Jira webhook secret is not set, calls to the webhook will be refused");
   explicit_bzero(secret, sizeof(secret));
}
