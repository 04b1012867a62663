// The bounded match contexts that every user-given regular expression runs under, and what a
// match's return code means.
#define PCRE2_CODE_UNIT_WIDTH 0
#include "ovregex-limits.h"

#include <pcre2.h>

pcre2_real_match_context_8 *BoundedRegexMatchContext8()
{
   static pcre2_match_context_8 *context = []()
   {
      pcre2_match_context_8 *created = pcre2_match_context_create_8(nullptr);
      pcre2_set_match_limit_8(created, REGEX_MATCH_LIMIT);
      pcre2_set_depth_limit_8(created, REGEX_DEPTH_LIMIT);
      return created;
   }();
   return context;
}

pcre2_real_match_context_32 *BoundedRegexMatchContext32()
{
   static pcre2_match_context_32 *context = []()
   {
      pcre2_match_context_32 *created = pcre2_match_context_create_32(nullptr);
      pcre2_set_match_limit_32(created, REGEX_MATCH_LIMIT);
      pcre2_set_depth_limit_32(created, REGEX_DEPTH_LIMIT);
      return created;
   }();
   return context;
}

RegexMatchResult RegexMatchResultOf(int matchReturn)
{
   if (matchReturn >= 0)
      return RegexMatchResult::MATCH;
   return (matchReturn == PCRE2_ERROR_NOMATCH) ? RegexMatchResult::NO_MATCH : RegexMatchResult::LIMIT_REACHED;
}
