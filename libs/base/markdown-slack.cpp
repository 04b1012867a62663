// Markdown in Slack's message markup: bold and strike-through marks, headings as bold lines
// and links as <address|text>, with the three characters Slack reserves escaped.
#include "ovmarkdown.h"

#include <cstring>
#include <string>

namespace
{
void AppendSlackEscaped(std::string *out, const char *text, size_t length)
{
   for (size_t i = 0; i < length; i++)
   {
      if (text[i] == '&')
         *out += "&amp;";
      else if (text[i] == '<')
         *out += "&lt;";
      else if (text[i] == '>')
         *out += "&gt;";
      else
         out->push_back(text[i]);
   }
}

// "[text](address)" at p as Slack's link; the position after it, or npos.
size_t AppendSlackLink(std::string *out, const std::string &line, size_t p)
{
   size_t textEnd = line.find(']', p + 1);
   if (textEnd == std::string::npos || textEnd + 1 >= line.size() || line[textEnd + 1] != '(')
      return std::string::npos;
   size_t addressEnd = line.find(')', textEnd + 2);
   if (addressEnd == std::string::npos)
      return std::string::npos;
   *out += "<";
   AppendSlackEscaped(out, line.data() + textEnd + 2, addressEnd - textEnd - 2);
   *out += "|";
   AppendSlackEscaped(out, line.data() + p + 1, textEnd - p - 1);
   *out += ">";
   return addressEnd + 1;
}

void AppendSlackLine(std::string *out, const std::string &line)
{
   size_t p = 0;
   while (p < line.size())
   {
      if (line[p] == '[')
      {
         size_t next = AppendSlackLink(out, line, p);
         if (next != std::string::npos)
         {
            p = next;
            continue;
         }
      }
      if (line.compare(p, 2, "**") == 0 || line.compare(p, 2, "__") == 0)
      {
         *out += '*';
         p += 2;
         continue;
      }
      if (line.compare(p, 2, "~~") == 0)
      {
         *out += '~';
         p += 2;
         continue;
      }
      AppendSlackEscaped(out, &line[p], 1);
      p++;
   }
}
} // namespace

char *MarkdownToSlackText(const char *markdown)
{
   std::string out;
   const char *p = (markdown != nullptr) ? markdown : "";
   while (true)
   {
      const char *end = strchr(p, '\n');
      std::string line(p, (end != nullptr) ? static_cast<size_t>(end - p) : strlen(p));
      size_t level = line.find_first_not_of('#');
      if (level != std::string::npos && level > 0 && level <= 6 && line[level] == ' ')
      {
         out += '*';
         AppendSlackLine(&out, line.substr(level + 1));
         out += '*';
      }
      else
         AppendSlackLine(&out, line);
      if (end == nullptr)
         break;
      out += '\n';
      p = end + 1;
   }
   return MemCopyStringA(out.c_str());
}
