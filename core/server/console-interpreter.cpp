// Keyword matching and dispatch of console command lines.
#include "console-commands.h"

#include <ovcore-kernel-modules.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <cwchar>
#include <cwctype>

// Matches typed words against keywords and passes a command line to its handler.
// ProcessConsoleCommand cuts off the first word, tries the rows of s_commands in order with
// IsCommand, and returns whatever the chosen handler returns. If no row matches, the loaded
// modules are offered the whole line, and only then is the command reported as unknown. Command
// handlers use IsCommand for their subcommands too.
bool IsCommand(const wchar_t *keyword, const wchar_t *word, int minLength)
{
   wchar_t upper[CONSOLE_WORD_SIZE];
   wcslcpy(upper, word, CONSOLE_WORD_SIZE);
   size_t length = 0;
   for (; upper[length] != 0; length++)
      upper[length] = static_cast<wchar_t>(towupper(upper[length]));
   // A word longer than the keyword cannot abbreviate it. That is how "logm" gets past LOG and
   // reaches LOGMARK, although LOG stands earlier in the table.
   if (static_cast<int>(length) < minLength || length > wcslen(keyword))
      return false;
   // Only the typed word was converted to upper case, so a keyword must be written in capitals or
   // it will not match.
   return wcsncmp(keyword, upper, length) == 0;
}

struct ConsoleCommand
{
   const wchar_t *keyword;
   // At least 1 in each row, so an empty line, whose word has length 0, selects no command.
   int minLength;
   ConsoleCommandHandler handler;
};

// Matching order: the first keyword that the word abbreviates wins, so an
// abbreviation shared by two commands selects the earlier one.
static const ConsoleCommand s_commands[] = {
    {L"AT", 2, ConsoleAt},
    {L"BACKUP", 2, ConsoleBackup},
    {L"CLEAR", 5, ConsoleClear},
    {L"DBCP", 3, ConsoleDatabasePool},
    {L"DEBUG", 2, ConsoleDebug},
    {L"DOWN", 4, ConsoleDown},
    {L"DUMP", 4, ConsoleDump},
    {L"HA", 2, ConsoleHighAvailability},
    {L"GET", 3, ConsoleGet},
    {L"HKRUN", 2, ConsoleHousekeeperRun},
    {L"LDAPSYNC", 4, ConsoleLdapSync},
    {L"LOG", 3, ConsoleLog},
    {L"LOGMARK", 4, ConsoleLogMark},
    {L"LOGROTATE", 4, ConsoleLogRotate},
    {L"EXIT", 4, ConsoleExit},
    {L"KILL", 4, ConsoleKill},
    {L"NOTIFY", 3, ConsoleNotify},
    {L"PING", 4, ConsolePing},
    {L"POLL", 2, ConsolePoll},
    {L"SCAN", 4, ConsoleScan},
    {L"SET", 3, ConsoleSet},
    {L"RECOMMISSION", 4, ConsoleRecommission},
    {L"RELOAD", 3, ConsoleReload},
    {L"SHOW", 2, ConsoleShow},
    {L"SNAPSHOT", 4, ConsoleSnapshot},
    {L"EXEC", 3, ConsoleExec},
    {L"SYNC", 3, ConsoleSync},
    {L"TCPPING", 4, ConsoleTcpPing},
    {L"TP", 2, ConsoleThreadPool},
    {L"TRACE", 1, ConsoleTrace},
    {L"TUNNEL", 2, ConsoleTunnel},
    {L"V5MIGRATE", 3, ConsoleDataMigration},
    {L"HELP", 2, ConsoleHelp},
    {L"?", 1, ConsoleHelp},
};

int ProcessConsoleCommand(const wchar_t *command, ServerConsole *console)
{
   wchar_t word[CONSOLE_WORD_SIZE];
   const wchar_t *arguments = ExtractWordW(command, word);
   for (const ConsoleCommand &c : s_commands)
   {
      if (IsCommand(c.keyword, word, c.minLength))
         return c.handler(arguments, console);
   }

   // Once shutdown has begun the modules have been told to stop.
   if (!IsServerFlagSet(AF_SHUTDOWN) && CallModulesConsoleCommand(command, console))
      return CONSOLE_CONTINUE;
   console->write(L"UNKNOWN COMMAND\n\n");
   return CONSOLE_CONTINUE;
}
