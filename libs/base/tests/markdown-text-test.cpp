// Markdown as plain text: marks dropped, link addresses kept, other text left as written.
#include <ovmarkdown.h>

#include <gtest/gtest.h>

// List markers stay, while heading, quote and emphasis marks go. A link becomes its label with the
// address in parentheses, and an unfinished link is left alone. Fenced text keeps its closing
// newline, so "line" ends with one.
TEST(MarkdownToPlainText, DropsMarksAndKeepsText)
{
   struct
   {
      const wchar_t *markdown;
      const wchar_t *text;
   } cases[] = {
       {L"# Node down\nThe **router** is _down_.", L"Node down\nThe router is down."},
       {L"See [the map](https://example.com/map) now", L"See the map (https://example.com/map) now"},
       {L"* first\n- second", L"* first\n- second"},
       {L"> quoted `code`", L"quoted code"},
       {L"```\nline\n```\n", L"line\n"},
       {L"2 * 3 = 6 and ~~old~~", L"2 * 3 = 6 and old"},
       {L"[broken](no end", L"[broken](no end"},
       {L"", L""},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(MarkdownToPlainText(c.markdown).cstr(), c.text) << c.markdown;
}
