// The tests' log capture: every line written while a LogCapture lives, reduced to severity, tag and
// message and kept in memory for the test to count and search.
#include "log-capture.h"

#include <ovlog.h>
#include <ovstring.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace
{
std::mutex s_linesLock;
std::vector<std::wstring> s_lines;

void CaptureLine(const wchar_t *format, ...)
{
   StringBuffer line;
   va_list args;
   va_start(args, format);
   line.appendFormattedStringV(format, args);
   va_end(args);
   std::lock_guard<std::mutex> guard(s_linesLock);
   s_lines.push_back(line.cstr());
}

// "<time> *E* [  tid] [tag       ] message" becomes "E [tag] message".
std::wstring Reduce(const std::wstring &line)
{
   size_t severity = line.find(L" *");
   size_t tagStart = line.find(L"] [", severity);
   size_t tagEnd = line.find(L"] ", tagStart + 3);
   if (severity == std::wstring::npos || tagStart == std::wstring::npos || tagEnd == std::wstring::npos)
      return line;
   std::wstring tag = line.substr(tagStart + 3, tagEnd - tagStart - 3);
   tag.erase(tag.find_last_not_of(L' ') + 1);
   std::wstring message = line.substr(tagEnd + 2);
   if (!message.empty() && message.back() == L'\n')
      message.pop_back();
   return std::wstring(1, line[severity + 2]) + L" [" + tag + L"] " + message;
}
} // namespace

LogCapture::LogCapture(int debugLevel) : m_previousLevel(ovlog_get_debug_level())
{
   char pattern[] = "/tmp/ovcore-log-test-XXXXXX";
   int fd = mkstemp(pattern);
   EXPECT_NE(fd, -1);
   close(fd);
   m_file = pattern;
   clear();
   ovlog_set_console_writer(CaptureLine);
   EXPECT_TRUE(ovlog_open(String(pattern).cstr(), OVLOG_PRINT_TO_CONSOLE));
   ovlog_set_debug_level(debugLevel);
}

LogCapture::~LogCapture()
{
   ovlog_set_debug_level(m_previousLevel);
   ovlog_close();
   ovlog_set_console_writer(nullptr);
   unlink(m_file.c_str());
}

size_t LogCapture::count(const std::wstring &text) const
{
   std::lock_guard<std::mutex> guard(s_linesLock);
   size_t n = 0;
   for (const std::wstring &line : s_lines)
      n += (line.find(text) != std::wstring::npos) ? 1 : 0;
   return n;
}

size_t LogCapture::errorLines() const
{
   return count(L" *E* ");
}

std::string LogCapture::dump() const
{
   std::lock_guard<std::mutex> guard(s_linesLock);
   std::string text;
   for (const std::wstring &line : s_lines)
   {
      char *utf8 = UTF8StringFromWideString(line.c_str());
      text += utf8;
      text += '\n';
      MemFree(utf8);
   }
   return text;
}

std::vector<std::wstring> LogCapture::messages() const
{
   std::lock_guard<std::mutex> guard(s_linesLock);
   std::vector<std::wstring> reduced;
   for (const std::wstring &line : s_lines)
      reduced.push_back(Reduce(line));
   return reduced;
}

std::vector<std::wstring> LogCapture::messagesStartingWith(const std::wstring &prefix) const
{
   std::vector<std::wstring> found;
   for (const std::wstring &message : messages())
   {
      if (message.compare(0, prefix.size(), prefix) == 0)
         found.push_back(message);
   }
   return found;
}

void LogCapture::clear()
{
   std::lock_guard<std::mutex> guard(s_linesLock);
   s_lines.clear();
}
