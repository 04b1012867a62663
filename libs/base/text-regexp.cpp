// One-off regular expression searches in wide text, under the bounded match limits.
#define PCRE2_CODE_UNIT_WIDTH 32
#include "ovtext.h"
#include "ovregex-limits.h"

#include <pcre2.h>

// Compiles the expression anew for each search, matches once and frees everything; the casts to
// PCRE2's 32-bit units rely on this width.
static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

RegexMatchResult RegexpSearchW(const wchar_t *text, const wchar_t *expression, bool matchCase)
{
   if (text == nullptr || expression == nullptr)
      return RegexMatchResult::NO_MATCH;
   int errorCode;
   PCRE2_SIZE errorOffset;
   // PCRE2_MATCH_INVALID_UTF lets text with invalid code points be searched instead of failing the
   // match.
   uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (matchCase ? 0 : PCRE2_CASELESS);
   pcre2_code *code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED, options, &errorCode, &errorOffset, nullptr);
   // An expression that does not compile looks the same to the caller as no match.
   if (code == nullptr)
      return RegexMatchResult::NO_MATCH;
   pcre2_match_data *matchData = pcre2_match_data_create_from_pattern(code, nullptr);
   int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text), wcslen(text), 0, 0, matchData, BoundedRegexMatchContext32());
   pcre2_match_data_free(matchData);
   pcre2_code_free(code);
   return RegexMatchResultOf(rc);
}

bool RegexpMatchW(const wchar_t *text, const wchar_t *expression, bool matchCase)
{
   // A search that gave up at a limit is false here too; RegexpSearchW tells the two apart.
   return RegexpSearchW(text, expression, matchCase) == RegexMatchResult::MATCH;
}
