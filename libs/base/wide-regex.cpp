// Wide-text regular expressions compiled once with the multi-line rules, and their bounded
// searches and captures.
#define PCRE2_CODE_UNIT_WIDTH 32
#include "ovregex.h"
#include "ovregex-limits.h"

#include <pcre2.h>

#include <algorithm>
#include <cwchar>

// Compiles a wide pattern once and keeps the code and its match data for the life of the object.
// search, capture and captureAll go through run, which leaves the group offsets in m_matchData for
// the two captures to read. Each run overwrites them, so an object serves one search at a time
// even though these methods are const. An expression that does not compile matches nothing, and
// compileError gives the reason.
static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

static pcre2_code *Compile(const wchar_t *expression, bool caseless, int *errorCode)
{
   pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
   pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
   pcre2_set_bsr(context, PCRE2_BSR_UNICODE);
   PCRE2_SIZE errorOffset;
   // PCRE2_DOTALL lets a dot cross line ends, but without PCRE2_MULTILINE a ^ matches only at the
   // start of the whole text. PCRE2_MATCH_INVALID_UTF keeps a text with invalid characters from
   // ending the match with an error.
   uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOTALL | (caseless ? PCRE2_CASELESS : 0);
   pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED, options, errorCode, &errorOffset, context);
   pcre2_compile_context_free(context);
   return code;
}

WideRegex::WideRegex(const wchar_t *expression, bool caseless) : m_matchData(nullptr), m_errorCode(0)
{
   m_code = Compile(expression, caseless, &m_errorCode);
   if (m_code != nullptr)
      m_matchData = pcre2_match_data_create_from_pattern(static_cast<pcre2_code *>(m_code), nullptr);
}

WideRegex::~WideRegex()
{
   // Both calls accept null, so a failed compile needs no branch here.
   pcre2_match_data_free(static_cast<pcre2_match_data *>(m_matchData));
   pcre2_code_free(static_cast<pcre2_code *>(m_code));
}

std::string WideRegex::compileError() const
{
   if (m_code != nullptr)
      return std::string();
   PCRE2_UCHAR32 message[256];
   int length = pcre2_get_error_message(m_errorCode, message, 256);
   std::string text;
   for (int i = 0; i < length; i++)
      text.push_back(static_cast<char>(message[i]));
   return text;
}

int WideRegex::run(const wchar_t *text) const
{
   return pcre2_match(static_cast<pcre2_code *>(m_code), reinterpret_cast<PCRE2_SPTR>(text), wcslen(text), 0, 0,
                      static_cast<pcre2_match_data *>(m_matchData), BoundedRegexMatchContext32());
}

RegexMatchResult WideRegex::search(const wchar_t *text) const
{
   if (m_code == nullptr)
      return RegexMatchResult::NO_MATCH;
   return RegexMatchResultOf(run(text));
}

// The text of a group that took part in the match, cut to maxLength.
static String GroupText(const wchar_t *text, const PCRE2_SIZE *offsets, int group, size_t maxLength)
{
   size_t length = std::min(static_cast<size_t>(offsets[group * 2 + 1] - offsets[group * 2]), maxLength);
   return String(text + offsets[group * 2], length);
}

RegexMatchResult WideRegex::capture(const wchar_t *text, int group, size_t maxLength, String *captured) const
{
   if (m_code == nullptr)
      return RegexMatchResult::NO_MATCH;
   int count = run(text);
   if (count < 0)
      return RegexMatchResultOf(count);
   // count is the highest group that took part, plus one. For (a)|(b), the text "a" gives 2, so
   // group 2 ends here; "b" gives 3 and leaves group 1 unset, which the next test catches.
   if (count <= group)
      return RegexMatchResult::NO_MATCH;
   PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(static_cast<pcre2_match_data *>(m_matchData));
   if (offsets[group * 2] == PCRE2_UNSET)
      return RegexMatchResult::NO_MATCH;
   *captured = GroupText(text, offsets, group, maxLength);
   return RegexMatchResult::MATCH;
}

RegexMatchResult WideRegex::captureAll(const wchar_t *text, size_t maxLength, std::vector<String> *groups) const
{
   groups->clear();
   if (m_code == nullptr)
      return RegexMatchResult::NO_MATCH;
   int count = run(text);
   if (count < 0)
      return RegexMatchResultOf(count);
   PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(static_cast<pcre2_match_data *>(m_matchData));
   // Positions match group numbers, so an unset group becomes an empty string. Trailing unset
   // groups are left out: (a)|(b) on "a" gives two strings, not three.
   for (int group = 0; group < count; group++)
   {
      groups->push_back((offsets[group * 2] == PCRE2_UNSET) ? String() : GroupText(text, offsets, group, maxLength));
   }
   return RegexMatchResult::MATCH;
}
