// The manager's banner and its command-line help.
#include "dbmgr.h"
#include <ovversion.h>
#include <cwchar>
#include <ovterminal.h>

// Prints fixed texts to the terminal: a version line and the full command-line help. The two
// functions are independent, so a caller that wants the banner above the help has to call both,
// banner first. They return nothing and change no state; the one outside value they read is the
// configuration file path in g_options, which the help shows as the default.
void PrintBanner()
{
   // The version and build macros are joined to the text by the compiler, so each must expand to a
   // string literal; a variable or a number would not compile here. The joined text is also the
   // format string, so a percent sign within either macro would be taken as the start of a
   // conversion. The two line breaks leave an empty line between the banner and whatever is
   // printed next.
   WriteToTerminalEx(L"Orvane Database Manager Version " ORVANE_VERSION_STRING L" Build " ORVANE_BUILD_TAG L"\n\n");
}

// The path printed for -c is whatever g_options.configFile holds at the time of the call, so it
// must be set before the help is asked for. If -c has already been applied to that field, the help
// names that file and not the built-in one. Nothing ties this text to the code that parses the
// options: a command or option that is added, renamed or given another default needs its line
// changed here by hand.
void PrintUsage()
{
   // All lines form one format string with a single argument. The %ls in the -c line takes the
   // path, and the %% in the note on name patterns prints as one percent sign. A literal percent
   // sign in a new line must be doubled in the same way, and a further conversion needs its own
   // argument, in order of appearance. Command names are padded to 21 characters before the colon
   // and options to 12; "set-user-password <login>" is longer and pushes its colon to the right.
   // Letter case matters in the option list: -x concerns collected data import and migration,
   // while -X concerns SQL errors during an upgrade.
   WriteToTerminalEx(L"Usage: ovdbmgr [<options>] <command> [<options>]\n"
                     L"Valid commands are:\n"
                     L"   background-convert   : Convert collected data to TimescaleDB format in background\n"
                     L"   background-upgrade   : Run pending background upgrade procedures\n"
                     L"   batch <file>         : Run SQL batch file\n"
                     L"   check                : Check database for errors\n"
                     L"   check-data-tables    : Check database for missing data tables\n"
                     L"   convert              : Convert standard PostgreSQL schema to TimescaleDB schema\n"
                     L"   export <file>        : Export database to file\n"
                     L"   get <pattern>        : Get value of server configuration variable(s) matching given pattern\n"
                     L"   import <file>        : Import database from file\n"
                     L"   init [<type>]        : Initialize database. If type is not provided it will be deduced from driver name.\n"
                     L"   migrate <source>     : Migrate database from given source\n"
                     L"   reset-monitoring     : Reset all monitoring state (alarms, thresholds, object status, DCI states)\n"
                     L"   reset-system-account : Unlock user \"system\" and set new random password\n"
                     L"   set <name> <value>   : Set value of server configuration variable\n"
                     L"   set-user-password <login> : Set password for the given user\n"
                     L"   unlock               : Forced database unlock\n"
                     L"   unlock-user <login>  : Unlock user account\n"
                     L"   upgrade              : Upgrade database to new version\n"
                     L"Valid options are:\n"
                     L"   -c <config> : Use alternate configuration file. Default is %ls\n"
                     L"   -C <dba>    : Create database and user before initialization using provided DBA credentials\n"
                     L"   -d          : Check collected data (may take very long time).\n"
                     L"   -D          : Migrate only collected data.\n"
                     L"   -e <table>  : Exclude specific table from export, import, or migration.\n"
                     L"   -E          : Fail check if fix required\n"
                     L"   -f          : Force repair - do not ask for confirmation.\n"
                     L"   -F <syntax> : Fallback database syntax to use if not set in metadata.\n"
                     L"   -G          : GUI mode.\n"
                     L"   -h          : Display help and exit.\n"
                     L"   -I          : MySQL only - specify TYPE=InnoDB for new tables.\n"
                     L"   -j <count>  : Number of parallel migration workers (default 4, range 1-64).\n"
                     L"   -L <log>    : Migrate only specific log.\n"
                     L"   -m          : Improved machine readability of output.\n"
                     L"   -M          : MySQL only - specify TYPE=MyISAM for new tables.\n"
                     L"   -N          : Do not replace existing configuration value (\"set\" command only).\n"
                     L"   -o          : Show output from SELECT statements in a batch.\n"
                     L"   -p <passwd> : Set admin password during init (if not set, a random password will be generated).\n"
                     L"   -P          : Pause after error.\n"
                     L"   -q          : Quiet mode (don't show startup banner).\n"
                     L"   -s          : Skip collected data during export, import, conversion, or migration.\n"
                     L"   -S          : Skip collected data during export, import, or migration and do not clear or create data tables.\n"
                     L"   -t          : Enable trace mode (show executed SQL queries).\n"
                     L"   -T <recs>   : Transaction size for migration.\n"
                     L"   -v          : Display version and exit.\n"
                     L"   -x          : Ignore collected data import/migration errors\n"
                     L"   -X          : Ignore SQL errors when upgrading (USE WITH CAUTION!!!)\n"
                     L"   -Y <table>  : Migrate only given table.\n"
                     L"   -Z <log>    : Exclude specific log from export, import, or migration.\n"
                     L"Valid database types:\n"
                     L"   db2 mssql mysql oracle pgsql sqlite tsdb\n"
                     L"Notes:\n"
                     L"   * -e, -L, -Y, and -Z options can be specified more than once for different tables\n"
                     L"   * -L and -Y options automatically exclude all other (not explicitly listed) tables\n"
                     L"   * DBA credentials should be provided in form login/password\n"
                     L"   * Configuration variable name pattern can include character %% to match any number of characters\n"
                     L"   * Valid log names for -L and -Z options:\n"
                     L"        action, ai, alarm, asset, audit, certificate, deployment, downtime,\n"
                     L"        event, incident, maintenance, notification, otel, snmptrap, syslog,\n"
                     L"        winevent\n"
                     L"   * Use -Z all to exclude all logs\n"
                     L"\n",
                     g_options.configFile);
}
