// The server's main loop after the start-up: a service sleeps until it is
// stopped, a server without a console waits for the Escape key, and an
// interactive server runs the operator console at the terminal.
#include "ovcore-server-console.h"
#include "ovcore-server.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovsrvterminal.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <ovversion.h>

#include <cstdio>
#include <cstring>
#include <memory>

// A line is one command of at most 254 characters; the rest of a longer
// line is dropped, so that no piece of it runs as a command of its own.
static const int CONSOLE_LINE_BUFFER = 255;
static const int ESCAPE_KEY = 27;

// False when input ended first: with no terminal to type on the server keeps
// running until it is stopped some other way.
static bool WaitForEscapeKey()
{
   WriteToTerminal(L"Server running. Press ESC to shutdown.\n");
   TerminalInputMode singleKeys(true);
   int key;
   while ((key = getchar()) != EOF)
   {
      if (key == ESCAPE_KEY)
      {
         WriteToTerminal(L"Server shutting down...\n");
         return true;
      }
   }
   return false;
}

static void DiscardRestOfLine()
{
   int c = getchar();
   while (c != EOF && c != '\n')
      c = getchar();
}

// False at the end of input.
static bool ReadConsoleLine(wchar_t *line, int size)
{
   WriteToTerminal(L"\x1b[33morvaned:\x1b[0m ");
   fflush(stdout);
   char narrow[CONSOLE_LINE_BUFFER];
   if (fgets(narrow, sizeof(narrow), stdin) == nullptr)
      return false;
   if (strchr(narrow, '\n') == nullptr)
      DiscardRestOfLine();
   utf8_to_wchar(narrow, -1, line, size);
   line[size - 1] = 0;
   return true;
}

static void RunConsole()
{
   WriteToTerminal(L"\nOrvane Server V" ORVANE_VERSION_STRING L" Build " ORVANE_BUILD_TAG L" Ready\n"
                   L"Enter \"\x1b[1mhelp\x1b[0m\" for command list or \"\x1b[1mdown\x1b[0m\" for server shutdown\n"
                   L"System Console\n\n");
   auto console = std::make_unique<LocalTerminalConsole>();

   wchar_t line[CONSOLE_LINE_BUFFER];
   while (ReadConsoleLine(line, CONSOLE_LINE_BUFFER))
   {
      const wchar_t *command = TrimW(line);
      if (command[0] == 0 || command[0] == L'!')
      {
         WriteToTerminal(L"\n");
         continue;
      }
      if (ProcessConsoleCommand(command, console.get()) == CONSOLE_SHUTDOWN)
         break;
   }

   // Shutdown returns only when another thread already runs it; that thread
   // ends the process.
   if (!IsServerFlagSet(AF_SHUTDOWN))
      InitiateShutdownW(SHUTDOWN_FROM_CONSOLE);
   else
      Shutdown();
}

int Main(void *)
{
   ovlog_write_tag(OVLOG_INFO, L"startup", L"Orvane Server started");

   if (IsServerFlagSet(AF_DAEMON))
   {
      SleepAndCheckForShutdown(UINT32_MAX);
      return 0;
   }
   if (IsServerFlagSet(AF_DEBUG_CONSOLE_DISABLED))
   {
      if (!WaitForEscapeKey())
         SleepAndCheckForShutdown(UINT32_MAX);
      Shutdown();
      return 0;
   }
   RunConsole();
   return 0;
}
