// The conversion of one stored text to bracketed text macros, and the
// filling of a data table template with an object id, apart from any
// database.
#include <gtest/gtest.h>
#include <upgrade/macro-conversion.h>
#include <upgrade/major-60-routines.h>
#include <string>

namespace
{
TEST(MacroConversionTest, TextsTakeTheBracketedMacros)
{
   struct Case
   {
      const wchar_t *input;
      const wchar_t *result; // null: nothing to write
   };
   const Case cases[] = {
       {L"Line one\\nline two", L"Line one%(nl)line two"},
       {L"a\\tb", L"a%(tab)b"},
       {L"dir\\\\file", L"dir\\file"},
       {L"\\x41", L"x41"},
       {L"Value %(name) here", L"Value %(in:name) here"},
       {L"%(a)%(b)", L"%(in:a)%(in:b)"},
       {L"%(a\\nb)", L"%(in:a\\nb)"},
       {L"\\%(x)", L"%(x)"},
       {L"%(nl)", L"%(in:nl)"},
       {L"100%(", nullptr},
       {L"end\\", nullptr},
       {L"50% done", nullptr},
       {L"", nullptr},
       {nullptr, nullptr},
       {L"%(a %(b)", L"%(in:a %(b)"},
       {L"%%(x) and \\\\n", L"%%(in:x) and \\n"},
       {L"\u00fcber\\n\u65e5", L"\u00fcber%(nl)\u65e5"},
   };
   for (const Case &c : cases)
   {
      std::optional<String> converted = ConvertMacroText(c.input);
      SCOPED_TRACE(c.input != nullptr ? std::wstring(c.input) : std::wstring(L"(null)"));
      ASSERT_EQ(converted.has_value(), c.result != nullptr);
      if (c.result != nullptr)
         EXPECT_EQ(std::wstring(converted->cstr()), std::wstring(c.result));
   }
}

// Only "%d", "%u" and "%%" are read; no other sequence can take an argument that is not there.
TEST(MacroConversionTest, TemplatesTakeTheObjectIdAndNothingElse)
{
   struct Case
   {
      const wchar_t *text, *filled;
   };
   const Case cases[] = {
       {L"CREATE TABLE idata_%d (x integer)", L"CREATE TABLE idata_42 (x integer)"},
       {L"CREATE INDEX idx_idata_%u_t ON idata_%u(t)", L"CREATE INDEX idx_idata_42_t ON idata_42(t)"},
       {L"100%% of %s and %n", L"100% of %s and %n"},
       {L"trailing %", L"trailing %"},
       {L"", L""},
   };
   for (const Case &c : cases)
      EXPECT_EQ(std::wstring(FillDataTableTemplate(c.text, 42).cstr()), std::wstring(c.filled)) << std::wstring(c.text);
}
} // namespace
