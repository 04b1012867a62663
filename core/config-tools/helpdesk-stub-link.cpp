// The in-memory helpdesk link: numbered issues with their comments, closed, resolved or
// terminated from the helpdesk side.
#include "ovcore-config-tools-helpdesk-stub.h"

#include <ovrcc.h>

#include <cwchar>

// Keeps helpdesk issues in a map keyed by reference and plays both sides of the exchange: the
// server's calls to open, comment and query, and the helpdesk's own closing and commenting. Each
// access to the map is made under m_lock, while the callbacks to the server are made after it is
// released. References are "STUB-" plus a counter raised under the same lock, and an unknown
// reference is refused without changing anything.
uint32_t StubHelpDeskLink::openIssue(const wchar_t *description, wchar_t *reference)
{
   std::lock_guard<std::mutex> lock(m_lock);
   std::wstring name = L"STUB-" + std::to_wstring(++m_lastNumber);
   m_issues[name].description = description;
   // wcsncpy writes no terminator when the name fills the whole count, hence the explicit one
   // below. It also pads with zeros, so the caller's buffer must really hold MAX_HELPDESK_REF_LEN
   // characters.
   wcsncpy(reference, name.c_str(), MAX_HELPDESK_REF_LEN - 1);
   reference[MAX_HELPDESK_REF_LEN - 1] = 0;
   return RCC_SUCCESS;
}

uint32_t StubHelpDeskLink::addComment(const wchar_t *reference, const wchar_t *text)
{
   std::lock_guard<std::mutex> lock(m_lock);
   auto issue = m_issues.find(reference);
   if (issue == m_issues.end())
      return RCC_INVALID_ARGUMENT;
   issue->second.comments.emplace_back(text);
   return RCC_SUCCESS;
}

uint32_t StubHelpDeskLink::getIssueState(const wchar_t *reference, bool *open)
{
   std::lock_guard<std::mutex> lock(m_lock);
   auto issue = m_issues.find(reference);
   if (issue == m_issues.end())
      return RCC_INVALID_ARGUMENT;
   *open = issue->second.open;
   return RCC_SUCCESS;
}

bool StubHelpDeskLink::getIssueUrl(const wchar_t *reference, wchar_t *url, size_t size)
{
   std::lock_guard<std::mutex> lock(m_lock);
   if (m_issues.count(reference) == 0)
      return false;
   // swprintf returns a negative number when the address does not fit into size characters, which
   // turns into false here.
   return swprintf(url, size, L"https://helpdesk.invalid/issues/%ls", reference) > 0;
}

// The result tells whether the issue exists, not whether its state changed, so resolving an
// already closed issue runs the callback again.
bool StubHelpDeskLink::setOpen(const wchar_t *reference, bool open)
{
   std::lock_guard<std::mutex> lock(m_lock);
   auto issue = m_issues.find(reference);
   if (issue == m_issues.end())
      return false;
   issue->second.open = open;
   return true;
}

// Closes silently: unlike resolveIssue and terminateIssue, it does not notify the server.
void StubHelpDeskLink::closeIssue(const wchar_t *reference)
{
   setOpen(reference, false);
}

// The callbacks run without the link's lock: the server may call back into
// the link from them.
void StubHelpDeskLink::resolveIssue(const wchar_t *reference)
{
   if (setOpen(reference, false))
      onResolveIssue(reference);
}

void StubHelpDeskLink::terminateIssue(const wchar_t *reference)
{
   if (setOpen(reference, false))
      onCloseIssue(reference);
}

void StubHelpDeskLink::commentFromHelpdesk(const wchar_t *reference, const wchar_t *text)
{
   {
      std::lock_guard<std::mutex> lock(m_lock);
      auto issue = m_issues.find(reference);
      if (issue == m_issues.end())
         return;
      issue->second.comments.emplace_back(text);
   }
   // Reached only for a known issue, and after the inner block has released the lock.
   onNewComment(reference, text);
}

int StubHelpDeskLink::openIssueCount() const
{
   std::lock_guard<std::mutex> lock(m_lock);
   int count = 0;
   for (const auto &issue : m_issues)
      if (issue.second.open)
         count++;
   return count;
}

// Returns a copy made under the lock, so the caller can walk it while new comments arrive; an
// unknown reference gives an empty list.
std::vector<std::wstring> StubHelpDeskLink::comments(const wchar_t *reference) const
{
   std::lock_guard<std::mutex> lock(m_lock);
   auto issue = m_issues.find(reference);
   return (issue != m_issues.end()) ? issue->second.comments : std::vector<std::wstring>();
}
