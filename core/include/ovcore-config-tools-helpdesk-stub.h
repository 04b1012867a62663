// A helpdesk link that keeps its issues in memory, standing in for the
// helpdesk modules until one is built: issues are opened with references
// "STUB-1", "STUB-2" and so on, hold their comments, and stay open until the
// helpdesk side closes, resolves or terminates them.
//
// Thread-safety: any thread.
#pragma once

#include "ovcore-config-tools-helpdesk.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

class StubHelpDeskLink : public HelpDeskLink
{
 public:
   uint32_t openIssue(const wchar_t *description, wchar_t *reference) override;
   uint32_t addComment(const wchar_t *reference, const wchar_t *text) override;
   uint32_t getIssueState(const wchar_t *reference, bool *open) override;
   bool getIssueUrl(const wchar_t *reference, wchar_t *url, size_t size) override;

   // The helpdesk side: an operator closes the issue without telling the
   // server, or resolves, terminates or comments on it, which the server is
   // told through the link's callbacks.
   void closeIssue(const wchar_t *reference);
   void resolveIssue(const wchar_t *reference);
   void terminateIssue(const wchar_t *reference);
   void commentFromHelpdesk(const wchar_t *reference, const wchar_t *text);

   int openIssueCount() const;
   std::vector<std::wstring> comments(const wchar_t *reference) const;

 private:
   struct Issue
   {
      std::wstring description;
      bool open = true;
      std::vector<std::wstring> comments;
   };

   mutable std::mutex m_lock;
   std::map<std::wstring, Issue> m_issues;
   unsigned int m_lastNumber = 0;

   bool setOpen(const wchar_t *reference, bool open);
};
