// The server executable: reads its options and the configuration file and
// hands the real work to the core. Everything here runs on the main thread;
// the only other thread of the launcher's own is the one that takes stop
// signals (shutdown-signals.h).
#pragma once

#include <ovstrlist.h>
#include <ovtypes.h>

// What the options asked for; filled by ParseCommandLine.
struct LauncherOptions
{
   int debugLevel = -1; // -1: not given on the command line
   StringList configEntries;
   bool generateConfig = false;
   bool checkDatabase = false;
   bool install = false;
   bool manualStart = false;
   bool start = false;
   bool ignoreManualStart = false;
   bool loginGiven = false;
   String login; // account of the installed service
};

// Exit code when the command line has been fully handled by an option that
// acts at once (help, version, configuration check ...).
#define EXIT_CODE_OPTION_ACTION 1

// Reads every option. Returns -1 to go on with the start-up, or the exit code
// when an option that acts at once has ended the program's work.
int ParseCommandLine(int argc, char *argv[], LauncherOptions *options);

void PrintUsage();
void PrintVersion();

// Writes the configuration entries given with -A into a new configuration
// file; the exit code.
int GenerateConfigFile(const StringList &entries);

// Runs the database manager's check of the configured database and waits for it.
void RunDatabaseCheck();

// Writes a compressed core dump of the process named on the command line
// into the dump folder; the exit code.
int WriteProcessDump(const char *processId);

// Starts the core and runs it until it stops, on the console or as a
// daemon; the exit code.
int RunServer();
