// The alarm operations behind a helpdesk link's callbacks: the helpdesk
// resolved, closed or commented on the issue of an alarm.
#include "ovcore-config-tools-helpdesk.h"
#include "ovcore-events-alarm-comments.h"
#include "ovcore-events-alarms.h"

uint32_t HelpDeskLink::onResolveIssue(const wchar_t *reference)
{
   return ResolveAlarmByHDRef(reference);
}

uint32_t HelpDeskLink::onCloseIssue(const wchar_t *reference)
{
   return TerminateAlarmByHDRef(reference);
}

uint32_t HelpDeskLink::onNewComment(const wchar_t *reference, const wchar_t *text)
{
   return AddAlarmSystemComment(reference, text);
}
