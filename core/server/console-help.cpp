// The console's help text. Entries follow the alphabet of what operators
// type rather than the matching order of the interpreter.
#include "console-commands.h"

#include <cwchar>

// Commands up to this width share their line with the description.
static constexpr size_t HELP_COMMAND_COLUMN = 34;

// Entries printed ahead of the SHOW family, which has its own table in g_showHelpEntries. The
// closing pair of null pointers is what ends the loop in PrintEntries, so new entries go above it;
// without it the loop would read past the array. The dispatcher does not consult these texts, so a
// command added to s_commands needs its entry added here or in the table below by hand.
static const ConsoleHelpEntry s_entriesBeforeShow[] = {
    {L"at +<sec> <script> [<params>]", L"Schedule one time script execution task"},
    {L"at <schedule> <script> [<params>]", L"Schedule repeated script execution task"},
    {L"backup show <node>", L"Show latest device configuration backup"},
    {L"backup start <node>", L"Start device configuration backup"},
    {L"backup status <node>", L"Show device configuration backup status"},
    {L"clear", L"Show list of valid component names for clearing"},
    {L"clear <component>", L"Clear internal data or queue for given component"},
    {L"dbcp reset", L"Reset database connection pool"},
    {L"debug [<level>|off]", L"Set debug level (valid range is 0..9)"},
    {L"debug [<debug tag> <level>|off|default]", L"Set debug level for a particular debug tag"},
    {L"debug sql [on|off]", L"Turn SQL query trace on or off"},
    {L"down", L"Shutdown Orvane server"},
    {L"exec <script> [<params>]", L"Executes OVSL script from script library"},
    {L"exit", L"Exit from remote session"},
    {L"ha status|switchover", L"HA cluster status / graceful switchover"},
    {L"kill <session>", L"Kill client session"},
    {L"get <variable>", L"Get value of server configuration variable"},
    {L"help", L"Display this help"},
    {L"hkrun", L"Run housekeeper immediately"},
    {L"ldapsync", L"Synchronize ldap users with local user database"},
    {L"log <text>", L"Write given text to server log file"},
    {L"logmark", L"Write marker ******* MARK ******* to server log file"},
    {L"logrotate", L"Force server log file rotation"},
    {L"notify <session> <code> [<data>]", L"Send notification message to client session"},
    {L"ping <address>", L"Send ICMP echo request to given IP address"},
    {L"poll <type> <node>", L"Initiate node poll"},
    {L"recommission <node>", L"Clear decommissioned state of node (node stays unmanaged)"},
    {L"reload mib", L"Reload MIB tree from compiled file"},
    {L"scan <range start> <range end> [proxy <id>|zone <uin>] [discovery] ",
     L"Manual active discovery scan for given range. Without 'discovery' parameter prints results only"},
    {L"set <variable> <value>", L"Set value of server configuration variable"},
    {nullptr, nullptr},
};

// Entries printed after the SHOW family, under the same rule that the null pair stays last.
static const ConsoleHelpEntry s_entriesAfterShow[] = {
    {L"sync", L"Wakeup syncer thread immediately"},
    {L"tcpping <address> <port>", L"TCP ping on given address and port"},
    {L"tp loadtest <pool> <tasks>", L"Start test tasks in given thread pool"},
    {L"trace <node1> <node2>", L"Show network path trace between two nodes"},
    {L"tunnel bind <tunnel> <node>", L"Bind agent tunnel to node"},
    {L"tunnel unbind <node>", L"Unbind agent tunnel from node"},
    {L"v5migrate pause", L"Pause background migration of V5 collected data"},
    {L"v5migrate resume", L"Resume paused migration of V5 collected data"},
    {L"v5migrate status", L"Show state of background migration of V5 collected data"},
    {nullptr, nullptr},
};

// Prints one table in either of two layouts that put the hyphen in the same column. The table
// carries no length, so its end is recognised only by a null command.
static void PrintEntries(ServerConsole *console, const ConsoleHelpEntry *entries)
{
   // A short command is padded to 34 columns after an indent of 3, so 37 columns precede the
   // hyphen. The entry for "at <schedule>" is 33 characters long and just fits, with one blank
   // left. The "debug" entry for a tag has 39, so it gets a line of its own, and the next line is
   // padded by 34 + 3 = 37 to meet the same column.
   for (const ConsoleHelpEntry *e = entries; e->command != nullptr; e++)
   {
      // The hyphen needs at least one blank before it to stay readable.
      if (wcslen(e->command) < HELP_COMMAND_COLUMN)
         console->printf(L"   %-*ls- %ls\n", static_cast<int>(HELP_COMMAND_COLUMN), e->command, e->description);
      else
         console->printf(L"   %ls\n%*ls- %ls\n", e->command, static_cast<int>(HELP_COMMAND_COLUMN + 3), L"", e->description);
   }
}

// The three tables are printed back to back and read as one list, so an entry belongs in the table
// that keeps its place in the alphabet. The middle one must end with a null command as well.
void PrintConsoleHelp(ServerConsole *console)
{
   console->write(L"Valid commands are:\n");
   PrintEntries(console, s_entriesBeforeShow);
   PrintEntries(console, g_showHelpEntries);
   PrintEntries(console, s_entriesAfterShow);
   // The exact minimum for each command is in s_commands: TRACE accepts a single letter, whereas
   // CLEAR has to be typed in full.
   console->write(L"\nAlmost all commands can be abbreviated to 2 or 3 characters\n\n");
}

// Adapts PrintConsoleHelp to the handler signature. The arguments are ignored, so "help debug"
// prints the whole list too.
int ConsoleHelp(const wchar_t *, ServerConsole *console)
{
   PrintConsoleHelp(console);
   return CONSOLE_CONTINUE;
}
