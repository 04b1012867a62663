// Markdown as plain text: line marks, emphasis, code and fences dropped, links kept as text
// with the address after it.
#include "ovmarkdown.h"

#include <cwchar>

namespace
{
bool StartsWith(const wchar_t *text, const wchar_t *prefix)
{
   return wcsncmp(text, prefix, wcslen(prefix)) == 0;
}

// Heading and quote marks of a line start; the position after them.
const wchar_t *SkipLineMarks(const wchar_t *line)
{
   const wchar_t *p = line;
   while (*p == L'#')
      p++;
   if (p != line && *p == L' ')
      return p + 1;
   if (*line == L'>')
      return (line[1] == L' ') ? line + 2 : line + 1;
   return line;
}

// "[text](address)" at p: appends "text (address)" and answers the position
// after it, or null when p holds no such link.
const wchar_t *ConvertLink(const wchar_t *p, StringBuffer *out)
{
   const wchar_t *textEnd = wcschr(p + 1, L']');
   if (textEnd == nullptr || textEnd[1] != L'(')
      return nullptr;
   const wchar_t *addressEnd = wcschr(textEnd + 2, L')');
   if (addressEnd == nullptr || wmemchr(p, L'\n', addressEnd - p) != nullptr)
      return nullptr;
   out->append(p + 1, textEnd - p - 1).append(L" (").append(textEnd + 2, addressEnd - textEnd - 2).append(L')');
   return addressEnd + 1;
}

void ConvertLine(const wchar_t *line, const wchar_t *end, StringBuffer *out)
{
   for (const wchar_t *p = SkipLineMarks(line); p < end;)
   {
      if (*p == L'[')
      {
         const wchar_t *next = ConvertLink(p, out);
         if (next != nullptr)
         {
            p = next;
            continue;
         }
      }
      if (*p == L'~' && p[1] == L'~')
      {
         p += 2;
         continue;
      }
      // Emphasis and code marks; a lone "*" or "_" between blanks, or a list
      // item's "*", is text.
      bool lone = (p > line && p[-1] == L' ' && (p[1] == L' ' || p + 1 == end)) || (p == line && p[1] == L' ');
      bool mark = (*p == L'`') || ((*p == L'*' || *p == L'_') && !lone);
      if (!mark)
         out->append(*p);
      p++;
   }
}
} // namespace

String MarkdownToPlainText(const wchar_t *markdown)
{
   StringBuffer out;
   if (markdown == nullptr)
      return String(out);
   const wchar_t *line = markdown;
   while (true)
   {
      const wchar_t *end = wcschr(line, L'\n');
      const wchar_t *lineEnd = (end != nullptr) ? end : line + wcslen(line);
      if (!StartsWith(line, L"```"))
      {
         ConvertLine(line, lineEnd, &out);
         if (end != nullptr)
            out.append(L'\n');
      }
      if (end == nullptr)
         break;
      line = end + 1;
   }
   return String(out);
}
