// The link to an outside helpdesk system. A server module supplies the one
// link the server uses; alarms open issues, comment on them and ask for
// their state and address through the wrappers below, which answer
// RCC_NO_HELPDESK_LINK while no link is registered. The helpdesk tells the
// server about its side through the link's callbacks.
//
// Thread-safety: any thread; a link is registered once at start-up and
// stays until the server stops, and its calls must be safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest issue reference kept with an alarm, in characters.
static const size_t MAX_HELPDESK_REF_LEN = 64;

class HelpDeskLink
{
 public:
   virtual ~HelpDeskLink() = default;

   // Creates an issue and writes its reference (MAX_HELPDESK_REF_LEN
   // characters with the terminator) into reference; 0 on success.
   virtual uint32_t openIssue(const wchar_t *description, wchar_t *reference) = 0;
   virtual uint32_t addComment(const wchar_t *reference, const wchar_t *text) = 0;
   virtual uint32_t getIssueState(const wchar_t *reference, bool *open) = 0;
   virtual bool getIssueUrl(const wchar_t *reference, wchar_t *url, size_t size) = 0;

 protected:
   // The helpdesk resolved, closed or commented on the issue of an alarm.
   void onResolveIssue(const wchar_t *reference);
   void onCloseIssue(const wchar_t *reference);
   void onNewComment(const wchar_t *reference, const wchar_t *text);
};

// The link the wrappers use from now on; null removes it. The caller keeps
// ownership and keeps the link alive while it is registered.
void RegisterHelpDeskLink(HelpDeskLink *link);

uint32_t CreateHelpdeskIssue(const wchar_t *description, wchar_t *reference);
uint32_t AddHelpdeskIssueComment(const wchar_t *reference, const wchar_t *text);
uint32_t GetHelpdeskIssueState(const wchar_t *reference, bool *open);
// 0, RCC_NO_HELPDESK_LINK, or RCC_HELPDESK_LINK_FAILURE when the link has
// no address for the issue.
uint32_t GetHelpdeskIssueUrlFromLink(const wchar_t *reference, wchar_t *url, size_t size);
