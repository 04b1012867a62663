// The registered helpdesk link through which issues are opened, commented and looked up, and
// the base behaviour of a link.
#include "ovcore-config-tools-helpdesk.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <atomic>

// Holds the single helpdesk link of the server and forwards issue requests to it.
// RegisterHelpDeskLink fills an atomic slot once, and the free functions load the slot and call
// the link's virtual methods, or return RCC_NO_HELPDESK_LINK while it is empty. The base class
// answers each operation with "not implemented" or false, so a concrete link overrides just what
// it supports.
#define HELPDESK_DEBUG_TAG L"hdlink"

// The slot does not own the link: nothing here deletes it, so it must live as long as it stays
// registered.
static std::atomic<HelpDeskLink *> s_helpDeskLink{nullptr};

HelpDeskLink::HelpDeskLink() = default;

HelpDeskLink::~HelpDeskLink() = default;

const wchar_t *HelpDeskLink::getName()
{
   return L"GENERIC";
}

bool HelpDeskLink::checkConnection()
{
   return false;
}

uint32_t HelpDeskLink::openIssue(const wchar_t *, wchar_t *)
{
   return RCC_NOT_IMPLEMENTED;
}

uint32_t HelpDeskLink::addComment(const wchar_t *, const wchar_t *)
{
   return RCC_NOT_IMPLEMENTED;
}

uint32_t HelpDeskLink::getIssueState(const wchar_t *, bool *)
{
   return RCC_NOT_IMPLEMENTED;
}

bool HelpDeskLink::getIssueUrl(const wchar_t *, wchar_t *, size_t)
{
   return false;
}

bool RegisterHelpDeskLink(HelpDeskLink *link)
{
   if (link == nullptr)
      return false;
   HelpDeskLink *registered = nullptr;
   // On failure the exchange stores the current occupant in registered, which is how the message
   // can name it. The strong form matters: a spurious failure of the weak one would leave
   // registered null for getName().
   if (!s_helpDeskLink.compare_exchange_strong(registered, link))
   {
      ovlog_write_tag(OVLOG_ERROR, HELPDESK_DEBUG_TAG,
                      L"Registration of helpdesk link \"%ls\" rejected (helpdesk link \"%ls\" is already registered)", link->getName(),
                      registered->getName());
      return false;
   }
   SetServerFlag(AF_HELPDESK_LINK_ACTIVE);
   ovlog_write_tag(OVLOG_INFO, HELPDESK_DEBUG_TAG, L"Helpdesk link \"%ls\" registered", link->getName());
   return true;
}

void ResetHelpDeskLinkForTests()
{
   s_helpDeskLink.store(nullptr);
   ClearServerFlag(AF_HELPDESK_LINK_ACTIVE);
}

uint32_t CreateHelpdeskIssue(const wchar_t *description, wchar_t *reference)
{
   // The pointer is loaded once, so the null test and the call use the same link even if the slot
   // is reset in between.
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
   // The link reports only true or false here, so any refusal, including that of the base class,
   // becomes an internal error code.
   return link->getIssueUrl(reference, url, size) ? RCC_SUCCESS : RCC_HELPDESK_LINK_INTERNAL_ERROR;
}
