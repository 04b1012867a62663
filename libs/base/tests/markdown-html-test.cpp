// Markdown as HTML for mail and for messengers and as Slack's markup: each block and inline
// form, the text escaped, and malformed marks left as text; plain text escaped so that
// it shows as written where Markdown is rendered.
#include <ovmarkdown.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Returns the HTML as a string the caller need not free. A null result becomes "(null)", since
// building a std::string from a null pointer is undefined and a visible word makes the failed
// comparison readable.
std::string Html(const char *markdown, int dialect = MARKDOWN_HTML_FULL)
{
   char *html = MarkdownToHTML(markdown, dialect);
   std::string out = (html != nullptr) ? html : "(null)";
   MemFree(html);
   return out;
}

std::string Slack(const char *markdown)
{
   char *text = MarkdownToSlackText(markdown);
   std::string out(text);
   // The text is already copied into out, so the converter's buffer can go.
   MemFree(text);
   return out;
}
} // namespace

// Full dialect: blocks are joined by one newline with none after the last, and a line break inside
// a paragraph becomes a br tag.
TEST(MarkdownToHTML, RendersBlocksAndInlineForms)
{
   // A change from bullets to numbers closes one list and opens another. The colons in the table's
   // second row are accepted but leave no alignment in the output. A star between blanks, as in 2
   // * 3, is plain text, and marks that never close stay as written.
   struct
   {
      const char *markdown;
      const char *html;
   } cases[] = {
       {"# Node down\n**r1** is _down_", "<h1>Node down</h1>\n<p><strong>r1</strong> is <em>down</em></p>"},
       {"line one\nline two\n\nnext", "<p>line one<br/>\nline two</p>\n<p>next</p>"},
       {"- a\n- b\n1. c", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<ol>\n<li>c</li>\n</ol>"},
       {"> quoted\n> more", "<blockquote>quoted<br/>\nmore</blockquote>"},
       {"```\nif a < b\n```", "<pre><code>if a &lt; b\n</code></pre>"},
       {"| Node | State |\n|---|:-:|\n| r1 | *up* |", "<table>\n<tr><th>Node</th><th>State</th></tr>\n<tr><td>r1</td><td><em>up</em></td></tr>\n</table>"},
       {"see [map](https://x.test/?a=1&b=\"2\")", "<p>see <a href=\"https://x.test/?a=1&amp;b=&quot;2&quot;\">map</a></p>"},
       {"`<b>` ~~old~~ 2 * 3", "<p><code>&lt;b&gt;</code> <del>old</del> 2 * 3</p>"},
       {"---", "<hr/>"},
       {"**open and [broken](x", "<p>**open and [broken](x</p>"},
       {"", ""},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Html(c.markdown), c.html) << c.markdown;
   // An unknown dialect gives null. The converter is called directly because Html would hide the
   // null behind its "(null)" text.
   EXPECT_EQ(MarkdownToHTML("x", 7), nullptr);
}

// Messenger dialect: no p, h1, list or table tags. Blocks are parted by a blank line instead, and
// line breaks stay bare newlines.
TEST(MarkdownToHTML, KeepsMessengerMessagesToTheTagsTheyTake)
{
   // List items are counted afresh, so "1. c" and "3. d" come out as 1 and 2. A table keeps its
   // source layout inside pre, with its text escaped. The byte escapes are UTF-8 for a bullet and
   // for the three dashes that replace a rule.
   struct
   {
      const char *markdown;
      const char *html;
   } cases[] = {
       {"# Node down\n**r1** is _down_", "<b>Node down</b>\n\n<strong>r1</strong> is <em>down</em>"},
       {"line one\nline two\n\nnext", "line one\nline two\n\nnext"},
       {"- a\n- b\n1. c\n3. d", "\xE2\x80\xA2 a\n\xE2\x80\xA2 b\n\n1. c\n2. d"},
       {"> quoted\n> more\n\nafter", "<blockquote>quoted\nmore</blockquote>\n\nafter"},
       {"```\nif a < b\n```\ndone", "<pre><code>if a &lt; b\n</code></pre>\n\ndone"},
       {"| Node | <State> |\n|---|---|\n| r1 | up |", "<pre>| Node | &lt;State&gt; |\n|---|---|\n| r1 | up |</pre>"},
       {"see [map](https://x.test/?a=1&b=2) `x<y`", "see <a href=\"https://x.test/?a=1&amp;b=2\">map</a> <code>x&lt;y</code>"},
       {"a\n\n---\n\nb", "a\n\n\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\n\nb"},
       {"", ""},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Html(c.markdown, MARKDOWN_HTML_MESSENGER), c.html) << c.markdown;
}

// Slack marks bold with one star, so both ** and __ turn into it, and so does a heading. A literal
// < must be escaped, because Slack's own links are written in angle brackets with the address
// before the label.
TEST(MarkdownToSlackText, UsesSlackMarks)
{
   struct
   {
      const char *markdown;
      const char *text;
   } cases[] = {
       {"## Down\n**r1** and __r2__ ~~gone~~", "*Down*\n*r1* and *r2* ~gone~"},
       {"[map](https://x.test/?a=1&b=2) <now>", "<https://x.test/?a=1&amp;b=2|map> &lt;now&gt;"},
       {"plain _text_ `code`", "plain _text_ `code`"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Slack(c.markdown), c.text) << c.markdown;
}

// Marks get a backslash wherever they stand, even where they would format nothing, as in x+y. A
// backslash is doubled, and UTF-8 bytes pass unchanged.
TEST(EscapeStringForMarkdown, TakesEveryMarkLiterally)
{
   struct
   {
      const char *text;
      const char *escaped;
   } cases[] = {
       {"plain text, caf\xC3\xA9", "plain text, caf\xC3\xA9"},
       {"**not bold** _x_ `y`", "\\*\\*not bold\\*\\* \\_x\\_ \\`y\\`"},
       {"# 1. [a](b) > | ~ <i>", "\\# 1\\. \\[a\\]\\(b\\) \\> \\| \\~ \\<i\\>"},
       {"C:\\path - x+y!", "C:\\\\path \\- x\\+y\\!"},
       {"", ""},
   };
   for (const auto &c : cases)
      EXPECT_EQ(EscapeStringForMarkdown(c.text), c.escaped) << c.text;
   // Null text counts as empty.
   EXPECT_EQ(EscapeStringForMarkdown(nullptr), "");
}
