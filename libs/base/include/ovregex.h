// A regular expression over wide text, compiled once and matched many times,
// with the multi-line rules names and attribute listings use: "." matches a
// newline too, any newline sequence ends a line and "\R" matches any
// Unicode line break.
//
// Every match runs under the limits of ovregex-limits.h; search and capture
// tell a match that gave up from none, matches and captureGroup count it as
// none.
//
// Thread-safety: one instance belongs to one thread at a time (it keeps its
// match buffer).
#pragma once

#include "ovregex-limits.h"
#include "ovstring.h"

#include <cstddef>
#include <string>
#include <vector>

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
   // Whether the expression matches somewhere in text (never for one that
   // does not compile).
   RegexMatchResult search(const wchar_t *text) const;
   bool matches(const wchar_t *text) const { return search(text) == RegexMatchResult::MATCH; }
   // The text of the capture group (1 for the first) in the first match,
   // cut to maxLength characters; NO_MATCH when nothing matches or the
   // group took no part in the match.
   RegexMatchResult capture(const wchar_t *text, int group, size_t maxLength, String *captured) const;
   bool captureGroup(const wchar_t *text, int group, size_t maxLength, String *captured) const
   {
      return capture(text, group, maxLength, captured) == RegexMatchResult::MATCH;
   }
   // The texts of the whole match (0) and of every group the match
   // reported, each cut to maxLength characters; a group that took no part
   // in the match is empty.
   RegexMatchResult captureAll(const wchar_t *text, size_t maxLength, std::vector<String> *groups) const;

 private:
   // What the engine returned for a match of the compiled expression.
   int run(const wchar_t *text) const;

   void *m_code;
   void *m_matchData;
   int m_errorCode;
};
