// A console writer shaped as the server's own in the foreground: every log
// line goes to the sessions that have the console open, found by
// enumerating the registry on the thread that logs. The lines are also
// counted, for the tests to see how often a line was written.
#pragma once

#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovstring.h>

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

class ForwardedLines
{
 public:
   static void add(const wchar_t *line)
   {
      std::lock_guard<std::mutex> guard(lock());
      lines().push_back(line);
   }
   static size_t count(const std::wstring &text)
   {
      std::lock_guard<std::mutex> guard(lock());
      size_t found = 0;
      for (const std::wstring &line : lines())
         if (line.find(text) != std::wstring::npos)
            found++;
      return found;
   }
   static void clear()
   {
      std::lock_guard<std::mutex> guard(lock());
      lines().clear();
   }

 private:
   static std::mutex &lock()
   {
      static std::mutex m;
      return m;
   }
   static std::vector<std::wstring> &lines()
   {
      static std::vector<std::wstring> l;
      return l;
   }
};

inline void ForwardToConsoleSessions(const wchar_t *format, ...)
{
   StringBuffer text;
   va_list args;
   va_start(args, format);
   text.appendFormattedStringV(format, args);
   va_end(args);
   ForwardedLines::add(text.cstr());
   OVCPMessage msg(CMD_ADM_MESSAGE, 0);
   msg.setField(VID_MESSAGE, text.cstr());
   SendMessageToConsoleSessions(msg);
}
