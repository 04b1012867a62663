// DOWN, DUMP and TP: the server process itself.
#include "console-commands.h"

#include <ovcore-server-stats.h>
#include <ovtext.h>

#include <cwctype>

int ConsoleDown(const wchar_t *, ServerConsole *console)
{
   console->write(L"Proceeding with server shutdown...\n");
   return CONSOLE_SHUTDOWN;
}

int ConsoleDump(const wchar_t *, ServerConsole *console)
{
   DumpProcess(console);
   return CONSOLE_CONTINUE;
}

int ConsoleThreadPool(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t subcommand[CONSOLE_WORD_SIZE];
   const wchar_t *rest = ExtractWordW(arguments, subcommand);
   if (!IsCommand(L"LOADTEST", subcommand, 2))
   {
      console->write(L"Invalid subcommand\n");
      return CONSOLE_CONTINUE;
   }

   wchar_t pool[CONSOLE_WORD_SIZE], countText[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(rest, pool), countText);
   int64_t count;
   if (pool[0] == 0 || !ParseConsoleInteger(countText, 0, 1, INT32_MAX, &count))
   {
      console->write(L"Invalid arguments\n");
      return CONSOLE_CONTINUE;
   }
   for (wchar_t *p = pool; *p != 0; p++)
      *p = static_cast<wchar_t>(towupper(*p));
   RunThreadPoolLoadTest(pool, static_cast<int>(count), console);
   return CONSOLE_CONTINUE;
}
