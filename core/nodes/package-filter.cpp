// Picking a node's software packages by name or description: by substring, wildcard pattern or
// regular expression, letter case ignored.
#include "package-filter.h"

#include <ovtext.h>

#include <cwctype>

static std::wstring LowerCase(const wchar_t *text)
{
   std::wstring lower(text);
   for (wchar_t &c : lower)
      c = towlower(c);
   return lower;
}

PackageFilter::PackageFilter(const wchar_t *filter, Kind kind)
    : m_text((filter != nullptr) ? filter : L""), m_lowerText(LowerCase(m_text.c_str()))
{
   if (m_text.empty())
      return;
   if (kind == Kind::REGEX)
      m_regex = std::make_unique<WideRegex>(m_text.c_str(), true);
   else if (kind == Kind::PATTERN_OR_SUBSTRING)
      m_wildcard = (m_text.find_first_of(L"*?") != std::wstring::npos);
}

bool PackageFilter::matches(const SoftwarePackage &package) const
{
   return m_text.empty() || matches(package.getName().cstr()) || matches(package.getDescription().cstr());
}

bool PackageFilter::matches(const wchar_t *text) const
{
   if (m_regex != nullptr)
      return m_regex->matches(text);
   if (m_wildcard)
      return MatchStringW(m_text.c_str(), text, false);
   return LowerCase(text).find(m_lowerText) != std::wstring::npos;
}
