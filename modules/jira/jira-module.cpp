// The Jira module's start: the link registered with the server and, unless
// turned off, the web hook that brings Jira's side back.
#include "jira-link.h"

#include <ovcore-kernel-configvars.h>
#include <ovcurl.h>
#include <ovlog.h>

bool InitJiraModule(Config *)
{
   auto *link = new JiraLink();
   if (!InitializeLibCURL())
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 1, L"cURL initialization failed");
      ovlog_write_tag(OVLOG_ERROR, JIRA_DEBUG_TAG, L"Jira helpdesk link initialization failed");
      delete link;
      return false;
   }
   if (!RegisterHelpDeskLink(link))
   {
      delete link;
      return true;
   }
   if (ConfigReadBoolean(L"Jira.Webhook.Enable", true))
      RegisterJiraWebhook(link);
   else
      ovlog_debug_tag(JIRA_DEBUG_TAG, 1, L"Jira webhook is disabled");
   return true;
}
