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
} // namespace

LogCapture::LogCapture(int debugLevel) : m_previousLevel(ovlog_get_debug_level())
{
   char pattern[] = "/tmp/ovcore-log-test-XXXXXX";
   int fd = mkstemp(pattern);
   EXPECT_NE(fd, -1);
   close(fd);
   m_file = pattern;
   {
      std::lock_guard<std::mutex> guard(s_linesLock);
      s_lines.clear();
   }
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
