// How a filter picks a node's software packages: by a case-blind substring
// of the name or the description, by a wildcard pattern when asked and the
// filter holds "*" or "?", or by a case-blind regular expression.
#pragma once

#include <ovcore-config-tools-software-package.h>
#include <ovregex.h>

#include <memory>
#include <string>

class PackageFilter
{
 public:
   enum class Kind
   {
      SUBSTRING,
      PATTERN_OR_SUBSTRING,
      REGEX
   };

   // A null filter is empty.
   PackageFilter(const wchar_t *filter, Kind kind);

   // False for a regular expression that does not compile.
   bool isValid() const { return (m_regex == nullptr) || m_regex->isValid(); }
   // An empty filter passes every package.
   bool matches(const SoftwarePackage &package) const;

 private:
   bool matches(const wchar_t *text) const;

   std::wstring m_text;
   std::wstring m_lowerText;
   std::unique_ptr<WideRegex> m_regex;
   bool m_wildcard = false;
};
