// Normalising and escaping the texts of InfluxDB lines.
#include "influxdb-line.h"

#include <cwctype>

// Prepares texts in two stages: names are first reduced to a plain form, then escaped while being
// appended to the line. For example, "CPU Usage (5 min)" becomes "cpuusage". Normalising leaves
// equals signs and inner line breaks alone, so callers still need the escaping functions and
// HasLineBreak.
std::wstring NormalizeInfluxName(const wchar_t *text)
{
   std::wstring lowered;
   for (const wchar_t *p = text; *p != 0; p++)
      lowered.push_back(static_cast<wchar_t>(towlower(*p)));
   size_t first = lowered.find_first_not_of(L" \t\r\n");
   size_t last = lowered.find_last_not_of(L" \t\r\n");
   std::wstring trimmed = (first == std::wstring::npos) ? std::wstring() : lowered.substr(first, last - first + 1);
   std::wstring result;
   for (wchar_t c : trimmed)
   {
      if (c == L'(')
         break;
      if (c == L' ')
         continue;
      if ((c == L':') || (c == L'-') || (c == L'.') || (c == L',') || (c == L'#'))
         result.push_back(L'_');
      else if (c == L'\\')
         result.push_back(L'/');
      else
         result.push_back(c);
   }
   return result;
}

void CollapseUnderscores(std::wstring *text)
{
   size_t position;
   // Searches from the start again after removing one character, so longer runs shrink fully:
   // "a___b" becomes "a__b", then "a_b".
   while ((position = text->find(L"__")) != std::wstring::npos)
      text->erase(position, 1);
}

std::wstring InfluxHostName(const wchar_t *name)
{
   std::wstring host;
   for (const wchar_t *p = name; *p != 0; p++)
      host.push_back(((*p == L' ') || (*p == L',') || (*p == L':')) ? L'_' : static_cast<wchar_t>(towlower(*p)));
   CollapseUnderscores(&host);
   return host;
}

static void AppendEscaped(std::wstring *line, const std::wstring &text, bool escapeEquals)
{
   for (wchar_t c : text)
   {
      // Equals signs are escaped just for tags, so "a=b" becomes "a\=b" there and stays unchanged
      // in a measurement.
      if ((c == L',') || (c == L' ') || (escapeEquals && (c == L'=')))
         line->push_back(L'\\');
      line->push_back(c);
   }
}

void AppendEscapedMeasurement(std::wstring *line, const std::wstring &text)
{
   AppendEscaped(line, text, false);
}

void AppendEscapedTagText(std::wstring *line, const std::wstring &text)
{
   AppendEscaped(line, text, true);
}

void AppendStringField(std::wstring *line, const wchar_t *value)
{
   line->push_back(L'"');
   for (const wchar_t *p = value; *p != 0; p++)
   {
      // The backslash is escaped too, since one before a quote would otherwise change how the
      // quote is read.
      if ((*p == L'"') || (*p == L'\\'))
         line->push_back(L'\\');
      line->push_back(*p);
   }
   line->push_back(L'"');
}

bool HasLineBreak(const std::wstring &text)
{
   return text.find_first_of(L"\r\n") != std::wstring::npos;
}
