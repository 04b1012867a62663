// Plain text made safe to show where Markdown is rendered: every mark that
// could open a Markdown form is taken literally.
#include "ovmarkdown.h"

#include <cstring>

namespace
{
// The punctuation that opens or closes a form somewhere in a line: emphasis,
// code, links, headings, lists, quotes, tables, HTML and the escape itself.
// Any of it may stand behind a backslash, so the text reads as it was.
const char MARKDOWN_MARKS[] = "\\`*_~[](){}#+-.!|<>";
} // namespace

std::string EscapeStringForMarkdown(const char *text)
{
   std::string out;
   if (text == nullptr)
      return out;
   for (const char *p = text; *p != 0; p++)
   {
      if (strchr(MARKDOWN_MARKS, *p) != nullptr)
         out.push_back('\\');
      out.push_back(*p);
   }
   return out;
}
