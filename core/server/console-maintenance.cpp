// DBCP, CLEAR, HKRUN, SYNC and RELOAD: resets, clean-ups and reloads of the
// server's internal data.
#include "console-commands.h"

#include <ovcore-comm-snmp.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-events-nc.h>
#include <ovcore-objects.h>
#include <ovcore-server-housekeeper.h>
#include <ovdb.h>
#include <ovtext.h>

// Runs maintenance actions on behalf of the operator. Each handler reads the words it needs, calls
// the subsystem that does the work and reports in text; the return value is CONSOLE_CONTINUE
// either way, so a refusal is visible only in the output. SYNC merely signals another thread,
// while DBCP and RELOAD print their closing line after the call has returned.
static void ShowClearableComponents(ServerConsole *console)
{
   console->write(L"Valid components:\n   DBWriter Counters\n   DBWriter DataQueue\n   NCQueue <channel-name>\n\n");
}

int ConsoleDatabasePool(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t subcommand[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, subcommand);
   // Five letters are the whole of RESET, so this subcommand cannot be abbreviated.
   if (!IsCommand(L"RESET", subcommand, 5))
   {
      console->write(L"Invalid subcommand\n");
      return CONSOLE_CONTINUE;
   }
   console->write(L"Resetting database connection pool\n");
   DBConnectionPoolReset();
   console->write(L"Database connection pool reset completed\n");
   return CONSOLE_CONTINUE;
}

int ConsoleClear(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t component[CONSOLE_WORD_SIZE], argument[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(arguments, component), argument);
   if (component[0] == 0)
   {
      ShowClearableComponents(console);
   }
   else if (IsCommand(L"DBWRITER", component, 8))
   {
      if (argument[0] != 0)
         ClearDBWriterData(console, argument);
      else
         ShowClearableComponents(console);
   }
   else if (IsCommand(L"NCQUEUE", component, 3))
   {
      // The empty name is ruled out first, so the queue function is not called without one. A
      // missing name and a refused one get the same message.
      if (argument[0] != 0 && ClearNotificationChannelQueue(argument))
         console->write(L"Notification channel queue cleared\n");
      else
         console->write(L"Invalid notification channel name\n");
   }
   else
   {
      console->write(L"Invalid component name\n");
   }
   return CONSOLE_CONTINUE;
}

int ConsoleHousekeeperRun(const wchar_t *, ServerConsole *console)
{
   RunHouseKeeper(console);
   return CONSOLE_CONTINUE;
}

int ConsoleSync(const wchar_t *, ServerConsole *console)
{
   console->write(L"Signaling syncer thread\n");
   // The handler returns without waiting for the synchronization, so the message above announces
   // only the signal.
   WakeupSyncerThread();
   return CONSOLE_CONTINUE;
}

int ConsoleReload(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t what[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, what);
   if (IsCommand(L"MIB", what, 3))
   {
      console->write(L"Reloading MIB tree...\n");
      ReloadMIBTree();
      console->write(L"MIB tree reloaded\n");
   }
   else
      console->write(L"Usage: RELOAD MIB\n");
   return CONSOLE_CONTINUE;
}
