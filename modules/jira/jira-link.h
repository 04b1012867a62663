// The link between the server's alarm helpdesk feature and a Jira server:
// issues opened and commented on over Jira's REST interface, and the web
// hook through which Jira reports comments and status changes back.
//
// Thread-safety: any thread. One recursive lock serialises the HTTP handle
// and guards the list of the comments this server posted; the hook's alarm
// callbacks run without it.
#pragma once

#include <ovcore-config-tools-helpdesk.h>
#include <ovcurl-session.h>
#include <ovmutex.h>

#include <jansson.h>

#include <ctime>
#include <list>
#include <string>

#define JIRA_DEBUG_TAG L"hdlink.jira"

// How long a comment this server posted is recognised when Jira echoes it.
constexpr time_t JIRA_OWN_COMMENT_TTL = 3600;

// A comment this server posted, kept to recognise its echo from the hook.
struct PostedComment
{
   time_t time;
   std::wstring issueKey;
   std::wstring text;
};

class JiraLink : public HelpDeskLink
{
 public:
   JiraLink() = default;
   JiraLink(const JiraLink &) = delete;
   JiraLink &operator=(const JiraLink &) = delete;

   const wchar_t *getName() override { return L"JIRA"; }
   bool checkConnection() override;
   uint32_t openIssue(const wchar_t *description, wchar_t *reference) override;
   uint32_t addComment(const wchar_t *reference, const wchar_t *text) override;
   bool getIssueUrl(const wchar_t *reference, wchar_t *url, size_t size) override;

   // True when this server posted the same text to the issue within the
   // last hour; prunes older entries.
   bool isOwnComment(const std::wstring &issueKey, const std::wstring &text);
   // The hook's way to the alarm callbacks.
   uint32_t reportNewComment(const wchar_t *issueKey, const wchar_t *text) { return onNewComment(issueKey, text); }
   uint32_t reportResolved(const wchar_t *issueKey) { return onResolveIssue(issueKey); }

 private:
   Mutex m_lock;
   CurlSession m_http;
   std::list<PostedComment> m_recentComments;

   uint32_t login();
   void applyCredentials();
   CurlReply post(const std::string &url, json_t *body);
   void forgetOldComments(time_t now);
   std::string componentMember(const std::string &projectCode, const wchar_t *componentName);
};

// The seconds clock of the comment list: the system clock unless a test
// set its own (null brings it back).
time_t JiraNow();
void SetJiraClock(time_t (*clock)());

// "Jira.ServerURL" as UTF-8 and as wide text, with the module's default.
std::string JiraServerUrl();
std::wstring JiraServerUrlW();

// The web hook route on the web API for the link; the link must stay until
// the server stops.
void RegisterJiraWebhook(JiraLink *link);
// What the hook does with the caller's document once the secret passed: the
// HTTP status to answer, 400 when there is no document.
int ProcessJiraWebhookEvent(JiraLink *link, json_t *document);

class Config;
// The module's initialize entry.
bool InitJiraModule(Config *config);
