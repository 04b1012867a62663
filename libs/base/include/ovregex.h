// A regular expression over wide text, compiled once and matched many times,
// with the multi-line rules names and attribute listings use: "." matches a
// newline too, any newline sequence ends a line and "\R" matches any
// Unicode line break.
//
// Thread-safety: one instance belongs to one thread at a time (it keeps its
// match buffer).
#pragma once

class WideRegex
{
 public:
   WideRegex(const wchar_t *expression, bool caseless);
   ~WideRegex();
   WideRegex(const WideRegex &) = delete;
   WideRegex &operator=(const WideRegex &) = delete;

   // False when the expression does not compile; such a one matches nothing.
   bool isValid() const { return m_code != nullptr; }
   // True when the expression matches somewhere in text.
   bool matches(const wchar_t *text) const;

 private:
   void *m_code;
   void *m_matchData;
};
