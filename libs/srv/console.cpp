// Formatted output of console commands, cut at the output buffer rather than failed, and debug
// lines written to a console as well as to the log.
#include "ovsrvconsole.h"

#include <ovlog.h>

#include <cwchar>

static constexpr size_t CONSOLE_OUTPUT_LIMIT = 16384;

// Output past the buffer is cut, so that one overlong line cannot fail a
// whole command.
static void FormatConsoleText(wchar_t (&buffer)[CONSOLE_OUTPUT_LIMIT], const wchar_t *format, va_list args)
{
   buffer[0] = 0;
   // vswprintf reports overlong output as a failure and may leave the cut
   // text unterminated, so terminate it ourselves.
   if (vswprintf(buffer, CONSOLE_OUTPUT_LIMIT, format, args) < 0)
      buffer[CONSOLE_OUTPUT_LIMIT - 1] = 0;
}

void ServerConsole::printf(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   vprintf(format, args);
   va_end(args);
}

void ServerConsole::vprintf(const wchar_t *format, va_list args)
{
   wchar_t buffer[CONSOLE_OUTPUT_LIMIT];
   FormatConsoleText(buffer, format, args);
   write(buffer);
}

void ConsoleDebugPrintf(ServerConsole *console, const wchar_t *tag, int level, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   if (console != nullptr)
   {
      va_list consoleArgs;
      va_copy(consoleArgs, args);
      wchar_t buffer[CONSOLE_OUTPUT_LIMIT];
      FormatConsoleText(buffer, format, consoleArgs);
      va_end(consoleArgs);
      console->write(buffer);
      console->write(L"\n");
   }
   ovlog_debug_tag2(tag, level, format, args);
   va_end(args);
}
