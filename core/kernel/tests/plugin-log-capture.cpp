/*
 * Turns the log into a list of short lines that a test can compare. The constructor opens the log
 * on a temporary file with console printing on and installs CaptureLine as the console writer.
 * CaptureLine formats each line, has Reduce cut it down and appends it to a list shared by the
 * whole process, under one lock because any thread may log. The destructor closes the log, takes
 * the writer out and deletes the file.
 */
#include "plugin-log-capture.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovstring.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <unistd.h>

namespace
{
Mutex s_lock;
std::vector<std::wstring> s_lines;

// "<time> *E* [  tid] [tag       ] message" becomes "E [tag] message".
std::wstring Reduce(const std::wstring &line)
{
   // A failed search gives npos, and tagStart + 3 would then wrap round to 2, so nothing is cut
   // before all three positions are checked. A line of another shape is kept whole.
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

void CaptureLine(const wchar_t *format, ...)
{
   StringBuffer line;
   va_list args;
   va_start(args, format);
   line.appendFormattedStringV(format, args);
   va_end(args);
   LockGuard guard(s_lock);
   s_lines.push_back(Reduce(line.cstr()));
}
} // namespace

PluginLogCapture::PluginLogCapture()
{
   char pattern[] = "/tmp/ovplugin-log-XXXXXX";
   // mkstemp creates the file and writes its final name into pattern, so the array must be
   // writable.
   int fd = mkstemp(pattern);
   EXPECT_NE(fd, -1);
   close(fd);
   m_file = pattern;
   clear();
   ovlog_set_console_writer(CaptureLine);
   EXPECT_TRUE(ovlog_open(String(pattern).cstr(), OVLOG_PRINT_TO_CONSOLE));
}

PluginLogCapture::~PluginLogCapture()
{
   ovlog_close();
   ovlog_set_console_writer(nullptr);
   unlink(m_file.c_str());
}

std::vector<std::wstring> PluginLogCapture::lines() const
{
   LockGuard guard(s_lock);
   return s_lines;
}

std::vector<std::wstring> PluginLogCapture::linesStartingWith(const std::wstring &prefix) const
{
   std::vector<std::wstring> found;
   for (const std::wstring &line : lines())
   {
      if (line.compare(0, prefix.size(), prefix) == 0)
         found.push_back(line);
   }
   return found;
}

void PluginLogCapture::clear()
{
   LockGuard guard(s_lock);
   s_lines.clear();
}
