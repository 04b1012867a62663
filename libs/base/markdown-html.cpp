// Markdown as HTML for mail readers: headings, paragraphs, lists, quotes, fenced code,
// pipe tables and rules as blocks; emphasis, code spans and links inside them.
// The messenger dialect keeps to the few tags a chat message may carry, so
// blocks are set apart by line breaks and lists, tables and rules are text.
#include "ovmarkdown.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
void AppendHtmlEscaped(std::string *out, const char *text, size_t length)
{
   for (size_t i = 0; i < length; i++)
   {
      switch (text[i])
      {
      case '&':
         *out += "&amp;";
         break;
      case '<':
         *out += "&lt;";
         break;
      case '>':
         *out += "&gt;";
         break;
      case '"':
         *out += "&quot;";
         break;
      default:
         out->push_back(text[i]);
      }
   }
}

void AppendHtmlInline(std::string *out, const std::string &text);

// A span between the two-byte or one-byte mark at p and its closing twin on
// the same text; the position after it, or npos when the mark is not closed.
size_t AppendHtmlSpan(std::string *out, const std::string &text, size_t p, const char *mark, const char *tag)
{
   size_t length = strlen(mark);
   size_t end = text.find(mark, p + length);
   if (end == std::string::npos || end == p + length)
      return std::string::npos;
   out->append("<").append(tag).append(">");
   if (strcmp(tag, "code") == 0)
      AppendHtmlEscaped(out, text.data() + p + length, end - p - length);
   else
      AppendHtmlInline(out, text.substr(p + length, end - p - length));
   out->append("</").append(tag).append(">");
   return end + length;
}

size_t AppendHtmlLink(std::string *out, const std::string &text, size_t p)
{
   size_t textEnd = text.find(']', p + 1);
   if (textEnd == std::string::npos || textEnd + 1 >= text.size() || text[textEnd + 1] != '(')
      return std::string::npos;
   size_t addressEnd = text.find(')', textEnd + 2);
   if (addressEnd == std::string::npos)
      return std::string::npos;
   *out += "<a href=\"";
   AppendHtmlEscaped(out, text.data() + textEnd + 2, addressEnd - textEnd - 2);
   *out += "\">";
   AppendHtmlInline(out, text.substr(p + 1, textEnd - p - 1));
   *out += "</a>";
   return addressEnd + 1;
}

// A lone "*" or "_" between blanks is text, not emphasis.
bool IsLoneHtmlMark(const std::string &text, size_t p)
{
   bool blankBefore = (p == 0) || text[p - 1] == ' ';
   bool blankAfter = (p + 1 == text.size()) || text[p + 1] == ' ';
   return blankBefore && blankAfter;
}

void AppendHtmlInline(std::string *out, const std::string &text)
{
   size_t p = 0;
   while (p < text.size())
   {
      size_t next = std::string::npos;
      char c = text[p];
      if (c == '`')
         next = AppendHtmlSpan(out, text, p, "`", "code");
      else if (c == '[')
         next = AppendHtmlLink(out, text, p);
      else if (c == '~' && text.compare(p, 2, "~~") == 0)
         next = AppendHtmlSpan(out, text, p, "~~", "del");
      else if ((c == '*' || c == '_') && p + 1 < text.size() && text[p + 1] == c)
         next = AppendHtmlSpan(out, text, p, (c == '*') ? "**" : "__", "strong");
      else if ((c == '*' || c == '_') && !IsLoneHtmlMark(text, p))
         next = AppendHtmlSpan(out, text, p, (c == '*') ? "*" : "_", "em");
      if (next != std::string::npos)
      {
         p = next;
         continue;
      }
      AppendHtmlEscaped(out, &text[p], 1);
      p++;
   }
}

int HeadingLevel(const std::string &line)
{
   size_t level = 0;
   while (level < line.size() && line[level] == '#')
      level++;
   return (level >= 1 && level <= 6 && level < line.size() && line[level] == ' ') ? static_cast<int>(level) : 0;
}

// Length of a list item's mark ("- ", "* ", "+ ", "12. "), 0 for none.
size_t BulletLength(const std::string &line)
{
   if (line.size() >= 2 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ')
      return 2;
   return 0;
}

size_t NumberLength(const std::string &line)
{
   size_t digits = 0;
   while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
      digits++;
   if (digits > 0 && digits + 1 < line.size() && line[digits] == '.' && line[digits + 1] == ' ')
      return digits + 2;
   return 0;
}

bool IsRule(const std::string &line)
{
   if (line.size() < 3)
      return false;
   for (char c : line)
   {
      if (c != line[0] || (c != '-' && c != '*' && c != '_'))
         return false;
   }
   return true;
}

bool IsTableRow(const std::string &line)
{
   return line.size() >= 2 && line.front() == '|' && line.back() == '|';
}

bool IsTableSeparator(const std::string &line)
{
   return IsTableRow(line) && line.find_first_not_of("|-: ") == std::string::npos && line.find('-') != std::string::npos;
}

std::vector<std::string> TableCells(const std::string &line)
{
   std::vector<std::string> cells;
   size_t start = 1;
   while (start < line.size())
   {
      size_t end = line.find('|', start);
      std::string cell = line.substr(start, end - start);
      size_t first = cell.find_first_not_of(' ');
      size_t last = cell.find_last_not_of(' ');
      cells.push_back((first == std::string::npos) ? std::string() : cell.substr(first, last - first + 1));
      start = end + 1;
   }
   return cells;
}

void AppendTableRow(std::string *out, const std::string &line, const char *cellTag)
{
   *out += "<tr>";
   for (const std::string &cell : TableCells(line))
   {
      out->append("<").append(cellTag).append(">");
      AppendHtmlInline(out, cell);
      out->append("</").append(cellTag).append(">");
   }
   *out += "</tr>\n";
}

class HtmlWriter
{
   std::vector<std::string> m_lines;
   size_t m_next = 0;
   std::string m_out;
   bool m_messenger;

   // A blank line after each block of a message, which knows no block tags.
   void endBlock()
   {
      if (m_messenger)
         m_out += "\n";
   }

   bool more() const { return m_next < m_lines.size(); }
   const std::string &line() const { return m_lines[m_next]; }

   bool startsBlock(const std::string &l) const
   {
      return l.empty() || HeadingLevel(l) > 0 || l.compare(0, 3, "```") == 0 || l[0] == '>' || BulletLength(l) > 0 ||
             NumberLength(l) > 0 || IsRule(l) || IsTableRow(l);
   }

   void writeFence()
   {
      m_next++;
      m_out += "<pre><code>";
      while (more() && line().compare(0, 3, "```") != 0)
      {
         AppendHtmlEscaped(&m_out, line().data(), line().size());
         m_out += "\n";
         m_next++;
      }
      if (more())
         m_next++;
      m_out += "</code></pre>\n";
      endBlock();
   }

   void writeQuote()
   {
      m_out += "<blockquote>";
      bool first = true;
      while (more() && !line().empty() && line()[0] == '>')
      {
         std::string text = line().substr((line().size() > 1 && line()[1] == ' ') ? 2 : 1);
         if (!first)
            m_out += m_messenger ? "\n" : "<br/>\n";
         AppendHtmlInline(&m_out, text);
         first = false;
         m_next++;
      }
      m_out += "</blockquote>\n";
      endBlock();
   }

   void writeList(size_t (*markLength)(const std::string &), const char *tag)
   {
      if (m_messenger)
      {
         for (int number = 1; more() && markLength(line()) > 0; number++, m_next++)
         {
            m_out += (strcmp(tag, "ol") == 0) ? std::to_string(number) + ". " : std::string("\xE2\x80\xA2 ");
            AppendHtmlInline(&m_out, line().substr(markLength(line())));
            m_out += "\n";
         }
         endBlock();
         return;
      }
      m_out.append("<").append(tag).append(">\n");
      while (more() && markLength(line()) > 0)
      {
         m_out += "<li>";
         AppendHtmlInline(&m_out, line().substr(markLength(line())));
         m_out += "</li>\n";
         m_next++;
      }
      m_out.append("</").append(tag).append(">\n");
   }

   void writeTable()
   {
      if (m_messenger)
      {
         // As written, in a fixed-width block, the separator row included.
         m_out += "<pre>";
         for (bool first = true; more() && IsTableRow(line()); first = false, m_next++)
         {
            if (!first)
               m_out += "\n";
            AppendHtmlEscaped(&m_out, line().data(), line().size());
         }
         m_out += "</pre>\n";
         endBlock();
         return;
      }
      m_out += "<table>\n";
      AppendTableRow(&m_out, line(), "th");
      m_next += 2;
      while (more() && IsTableRow(line()))
      {
         AppendTableRow(&m_out, line(), "td");
         m_next++;
      }
      m_out += "</table>\n";
   }

   void writeParagraph()
   {
      m_out += m_messenger ? "" : "<p>";
      bool first = true;
      while (more() && (first || !startsBlock(line())))
      {
         if (!first)
            m_out += m_messenger ? "\n" : "<br/>\n";
         AppendHtmlInline(&m_out, line());
         first = false;
         m_next++;
      }
      m_out += m_messenger ? "\n" : "</p>\n";
      endBlock();
   }

   void writeHeading(int level)
   {
      std::string tag = m_messenger ? "b" : "h" + std::to_string(level);
      m_out += "<" + tag + ">";
      AppendHtmlInline(&m_out, line().substr(level + 1));
      m_out += "</" + tag + ">\n";
      endBlock();
      m_next++;
   }

   void writeRule()
   {
      m_out += m_messenger ? "\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\n" : "<hr/>\n";
      endBlock();
      m_next++;
   }

 public:
   HtmlWriter(const char *markdown, bool messenger) : m_messenger(messenger)
   {
      const char *p = markdown;
      while (true)
      {
         const char *end = strchr(p, '\n');
         size_t length = (end != nullptr) ? static_cast<size_t>(end - p) : strlen(p);
         if (length > 0 && p[length - 1] == '\r')
            length--;
         m_lines.emplace_back(p, length);
         if (end == nullptr)
            break;
         p = end + 1;
      }
   }

   std::string write()
   {
      while (more())
      {
         const std::string &l = line();
         int level = HeadingLevel(l);
         if (l.empty())
            m_next++;
         else if (level > 0)
            writeHeading(level);
         else if (l.compare(0, 3, "```") == 0)
            writeFence();
         else if (l[0] == '>')
            writeQuote();
         else if (IsRule(l))
            writeRule();
         else if (BulletLength(l) > 0)
            writeList(BulletLength, "ul");
         else if (NumberLength(l) > 0)
            writeList(NumberLength, "ol");
         else if (IsTableRow(l) && m_next + 1 < m_lines.size() && IsTableSeparator(m_lines[m_next + 1]))
            writeTable();
         else
            writeParagraph();
      }
      while (!m_out.empty() && m_out.back() == '\n')
         m_out.pop_back();
      return m_out;
   }
};
} // namespace

char *MarkdownToHTML(const char *markdown, int dialect)
{
   if ((dialect != MARKDOWN_HTML_FULL) && (dialect != MARKDOWN_HTML_MESSENGER))
      return nullptr;
   std::string html = (markdown != nullptr) ? HtmlWriter(markdown, dialect == MARKDOWN_HTML_MESSENGER).write() : std::string();
   return MemCopyStringA(html.c_str());
}
