// Compiled patterns of an interactive SSH channel: byte patterns searched in the receive buffer
// and wide patterns matched against output lines, each match bounded in effort.
#define PCRE2_CODE_UNIT_WIDTH 0
#include "ssh-channel-regex.h"

#include <ovregex-limits.h>
#include <ovunicode.h>

#include <pcre2.h>

#include <cwchar>
#include <vector>

static const size_t MAX_WIDE_PATTERN_LENGTH = 255;

static std::string ErrorText8(int errorCode)
{
   PCRE2_UCHAR8 text[256];
   pcre2_get_error_message_8(errorCode, text, sizeof(text));
   return reinterpret_cast<const char *>(text);
}

ByteRegex::~ByteRegex()
{
   pcre2_code_free_8(static_cast<pcre2_code_8 *>(m_code));
}

bool ByteRegex::compile(const char *pattern, bool multiLine, std::string *error)
{
   pcre2_compile_context_8 *context = pcre2_compile_context_create_8(nullptr);
   pcre2_set_newline_8(context, PCRE2_NEWLINE_ANYCRLF);
   pcre2_set_bsr_8(context, PCRE2_BSR_ANYCRLF);
   int errorCode;
   PCRE2_SIZE errorOffset;
   uint32_t options = PCRE2_DOTALL | (multiLine ? PCRE2_MULTILINE : 0);
   m_code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern), PCRE2_ZERO_TERMINATED, options, &errorCode, &errorOffset, context);
   pcre2_compile_context_free_8(context);
   if (m_code == nullptr)
      *error = ErrorText8(errorCode);
   return m_code != nullptr;
}

bool ByteRegex::search(const uint8_t *data, size_t size, size_t *start, size_t *end) const
{
   if (m_code == nullptr)
      return false;
   auto code = static_cast<pcre2_code_8 *>(m_code);
   pcre2_match_data_8 *matchData = pcre2_match_data_create_from_pattern_8(code, nullptr);
   bool found = pcre2_match_8(code, reinterpret_cast<PCRE2_SPTR8>(data), size, 0, 0, matchData, BoundedRegexMatchContext8()) >= 0;
   if (found)
   {
      PCRE2_SIZE *offsets = pcre2_get_ovector_pointer_8(matchData);
      if (start != nullptr)
         *start = offsets[0];
      if (end != nullptr)
         *end = offsets[1];
   }
   pcre2_match_data_free_8(matchData);
   return found;
}

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

WideLineRegex::~WideLineRegex()
{
   pcre2_code_free_32(static_cast<pcre2_code_32 *>(m_code));
}

bool WideLineRegex::compile(const char *pattern, std::string *error)
{
   std::vector<wchar_t> widePattern(MAX_WIDE_PATTERN_LENGTH + 1);
   utf8_to_wchar(pattern, -1, widePattern.data(), widePattern.size());
   pcre2_compile_context_32 *context = pcre2_compile_context_create_32(nullptr);
   pcre2_set_newline_32(context, PCRE2_NEWLINE_ANY);
   pcre2_set_bsr_32(context, PCRE2_BSR_UNICODE);
   int errorCode;
   PCRE2_SIZE errorOffset;
   m_code = pcre2_compile_32(reinterpret_cast<PCRE2_SPTR32>(widePattern.data()), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOTALL, &errorCode, &errorOffset, context);
   pcre2_compile_context_free_32(context);
   if (m_code == nullptr)
      *error = ErrorText8(errorCode);
   return m_code != nullptr;
}

bool WideLineRegex::matches(const wchar_t *text) const
{
   if (m_code == nullptr)
      return false;
   auto code = static_cast<pcre2_code_32 *>(m_code);
   pcre2_match_data_32 *matchData = pcre2_match_data_create_from_pattern_32(code, nullptr);
   bool found = pcre2_match_32(code, reinterpret_cast<PCRE2_SPTR32>(text), wcslen(text), 0, 0, matchData, BoundedRegexMatchContext32()) >= 0;
   pcre2_match_data_free_32(matchData);
   return found;
}
