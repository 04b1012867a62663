// LOG, LOGMARK and LOGROTATE: operator marks and rotation of the server log.
#include "console-commands.h"

#include <ovlog.h>

#include <cwctype>

int ConsoleLog(const wchar_t *arguments, ServerConsole *)
{
   const wchar_t *text = arguments;
   while (iswspace(*text))
      text++;
   // The text goes in as an argument: it is the operator's, not a format.
   if (*text != 0)
      ovlog_write_tag(OVLOG_INFO, LOGGER_TAG, L"%ls", text);
   return CONSOLE_CONTINUE;
}

int ConsoleLogMark(const wchar_t *, ServerConsole *)
{
   ovlog_write_tag(OVLOG_INFO, LOGGER_TAG, L"******* MARK *******");
   return CONSOLE_CONTINUE;
}

int ConsoleLogRotate(const wchar_t *, ServerConsole *console)
{
   console->printf(L"Log rotation %ls\n", ovlog_rotate() ? L"completed successfully" : L"failed");
   return CONSOLE_CONTINUE;
}
