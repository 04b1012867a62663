// The registered helpdesk link through which issues are opened, commented and looked up, and
// the resolution of alarms whose issue the helpdesk resolved.
#include "ovcore-config-tools-helpdesk.h"
#include "ovcore-events-alarm-comments.h"
#include "ovcore-events-alarms.h"

#include <ovrcc.h>

#include <atomic>

static std::atomic<HelpDeskLink *> s_helpDeskLink{nullptr};

void RegisterHelpDeskLink(HelpDeskLink *link)
{
   s_helpDeskLink.store(link);
}

uint32_t CreateHelpdeskIssue(const wchar_t *description, wchar_t *reference)
{
   HelpDeskLink *link = s_helpDeskLink.load();
   return (link != nullptr) ? link->openIssue(description, reference) : RCC_NO_HELPDESK_LINK;
}

uint32_t AddHelpdeskIssueComment(const wchar_t *reference, const wchar_t *text)
{
   HelpDeskLink *link = s_helpDeskLink.load();
   return (link != nullptr) ? link->addComment(reference, text) : RCC_NO_HELPDESK_LINK;
}

uint32_t GetHelpdeskIssueState(const wchar_t *reference, bool *open)
{
   HelpDeskLink *link = s_helpDeskLink.load();
   return (link != nullptr) ? link->getIssueState(reference, open) : RCC_NO_HELPDESK_LINK;
}

uint32_t GetHelpdeskIssueUrlFromLink(const wchar_t *reference, wchar_t *url, size_t size)
{
   HelpDeskLink *link = s_helpDeskLink.load();
   if (link == nullptr)
      return RCC_NO_HELPDESK_LINK;
   return link->getIssueUrl(reference, url, size) ? RCC_SUCCESS : RCC_HELPDESK_LINK_FAILURE;
}

void HelpDeskLink::onResolveIssue(const wchar_t *reference)
{
   ResolveAlarmByHDRef(reference);
}

void HelpDeskLink::onCloseIssue(const wchar_t *reference)
{
   TerminateAlarmByHDRef(reference);
}

void HelpDeskLink::onNewComment(const wchar_t *reference, const wchar_t *text)
{
   AddAlarmSystemComment(reference, text);
}
