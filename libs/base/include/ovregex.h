// A regular expression over wide text, compiled once and matched many times,
// with the multi-line rules names and attribute listings use: "." matches a
// newline too, any newline sequence ends a line and "\R" matches any
// Unicode line break.
//
// Every match runs under the limits of ovregex-limits.h.
//
// Thread-safety: one instance belongs to one thread at a time (it keeps its
// match buffer).
#pragma once

#include "ovstring.h"

#include <cstddef>
#include <string>

class WideRegex
{
 public:
   WideRegex(const wchar_t *expression, bool caseless);
   ~WideRegex();
   WideRegex(const WideRegex &) = delete;
   WideRegex &operator=(const WideRegex &) = delete;

   // False when the expression does not compile; such a one matches nothing.
   bool isValid() const { return m_code != nullptr; }
   // Why the expression did not compile (empty when it did), in UTF-8.
   std::string compileError() const;
   // True when the expression matches somewhere in text.
   bool matches(const wchar_t *text) const;
   // The text of the capture group (1 for the first) in the first match,
   // cut to maxLength characters; false when nothing matches or the group
   // took no part in the match.
   bool captureGroup(const wchar_t *text, int group, size_t maxLength, String *captured) const;

 private:
   void *m_code;
   void *m_matchData;
   int m_errorCode;
};
