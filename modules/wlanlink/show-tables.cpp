// The "show" output table reader: lines, columns split at runs of white
// space, first numbers.
#include "show-tables.h"

#include <cctype>
#include <cstring>

namespace
{
bool IsSpace(char c)
{
   // isspace is undefined for negative values, which bytes from 0x80 up would be where char is
   // signed.
   return isspace(static_cast<unsigned char>(c)) != 0;
}
} // namespace

std::vector<std::string> SplitShowLines(const std::string &output)
{
   std::vector<std::string> lines;
   std::string line;
   auto finish = [&]()
   {
      // Longer lines are cut, not split: the excess is dropped and never appears as a line of its
      // own.
      if (line.size() > 8191)
         line.resize(8191);
      lines.push_back(line);
      line.clear();
   };
   for (char c : output)
   {
      if (c == '\n')
         finish();
      else if (c != '\r')
         line += c;
   }
   // Keeps a last line that has no line feed. "a\n\nb" gives "a", "" and "b", while "a\n" gives
   // just "a".
   if (!line.empty())
      finish();
   return lines;
}

std::vector<std::string> SplitColumns(const std::string &line, size_t maxCount)
{
   std::vector<std::string> columns;
   size_t pos = 0;
   size_t length = line.size();
   while (pos < length && IsSpace(line[pos]))
      pos++;
   while (pos < length && columns.size() < maxCount)
   {
      size_t end = pos;
      if (columns.size() + 1 == maxCount)
      {
         end = length;
      }
      else
      {
         // A single space stays inside a column, so "Guest WiFi  36" splits into "Guest WiFi" and
         // "36".
         while (end < length && !(IsSpace(line[end]) && (end + 1 < length) && IsSpace(line[end + 1])))
            end++;
      }
      size_t last = end;
      while (last > pos && IsSpace(line[last - 1]))
         last--;
      columns.push_back(line.substr(pos, last - pos));
      pos = end;
      while (pos < length && IsSpace(line[pos]))
         pos++;
   }
   return columns;
}

int FirstNumber(const std::string &column)
{
   size_t pos = 0;
   while (pos < column.size() && !isdigit(static_cast<unsigned char>(column[pos])))
      pos++;
   int value = 0;
   // Stops after nine significant digits, so value never exceeds 999999999 and fits an int. A sign
   // is skipped like other text: "-65 dBm" gives 65.
   while (pos < column.size() && isdigit(static_cast<unsigned char>(column[pos])) && value < 100000000)
      value = value * 10 + (column[pos++] - '0');
   return value;
}

std::string TrimText(const std::string &text)
{
   size_t start = 0;
   while (start < text.size() && IsSpace(text[start]))
      start++;
   size_t end = text.size();
   while (end > start && IsSpace(text[end - 1]))
      end--;
   return text.substr(start, end - start);
}

bool StartsWith(const std::string &text, const char *prefix)
{
   // compare clips the range to the text's end, so a text shorter than the prefix is simply
   // unequal.
   return text.compare(0, strlen(prefix), prefix) == 0;
}

bool Contains(const std::string &text, const char *part)
{
   return text.find(part) != std::string::npos;
}
