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

// A module derives its link from this class and overrides what its helpdesk
// offers; what it leaves answers RCC_NOT_IMPLEMENTED (getIssueUrl false).
class HelpDeskLink
{
 public:
   HelpDeskLink();
   virtual ~HelpDeskLink();

   // The link's name in log lines; "GENERIC" unless overridden.
   virtual const wchar_t *getName();
   // Whether the helpdesk can be reached and logged in to.
   virtual bool checkConnection();
   // Creates an issue and writes its reference (MAX_HELPDESK_REF_LEN
   // characters with the terminator) into reference; 0 on success.
   virtual uint32_t openIssue(const wchar_t *description, wchar_t *reference);
   virtual uint32_t addComment(const wchar_t *reference, const wchar_t *text);
   virtual uint32_t getIssueState(const wchar_t *reference, bool *open);
   virtual bool getIssueUrl(const wchar_t *reference, wchar_t *url, size_t size);

 protected:
   // The helpdesk resolved, closed or commented on the issue of an alarm;
   // each answers the result code of the alarm operation, which the alarms
   // define (core/events/helpdesk-callbacks.cpp).
   uint32_t onResolveIssue(const wchar_t *reference);
   uint32_t onCloseIssue(const wchar_t *reference);
   uint32_t onNewComment(const wchar_t *reference, const wchar_t *text);
};

// Makes the link the one the wrappers use and sets AF_HELPDESK_LINK_ACTIVE;
// false, with an error line naming both links, when one is registered
// already (the refused link stays the caller's). The caller keeps the link
// alive until the server stops.
bool RegisterHelpDeskLink(HelpDeskLink *link);
// For tests only: forgets the registered link and clears the flag.
void ResetHelpDeskLinkForTests();

uint32_t CreateHelpdeskIssue(const wchar_t *description, wchar_t *reference);
uint32_t AddHelpdeskIssueComment(const wchar_t *reference, const wchar_t *text);
uint32_t GetHelpdeskIssueState(const wchar_t *reference, bool *open);
// 0, RCC_NO_HELPDESK_LINK, or RCC_HELPDESK_LINK_INTERNAL_ERROR when the
// link has no address for the issue.
uint32_t GetHelpdeskIssueUrlFromLink(const wchar_t *reference, wchar_t *url, size_t size);
