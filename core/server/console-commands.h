// Inside of the console command interpreter: the handler of every top-level
// command, the argument helpers they share and the help text entries.
//
// A handler gets the rest of the command line after its keyword (starting
// at the blank that ended the keyword) and returns CONSOLE_CONTINUE,
// CONSOLE_CLOSE_SESSION or CONSOLE_SHUTDOWN. Handlers keep no state between
// calls, so consoles on different threads may run them at the same time.
//
// Commands whose subsystem is not part of this build still parse their
// arguments in full; the work itself sits in one function per family that
// today answers as the server does when the object or service asked for does
// not exist.
#pragma once

#include <ovcore-server-console.h>
#include <ovsrvconsole.h>
#include <ovstrlist.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class OVSL_Value;
class OVSL_VM;

typedef int (*ConsoleCommandHandler)(const wchar_t *arguments, ServerConsole *console);

// Debug tag of the lines the console writes about and into the server log.
#define LOGGER_TAG L"logger"

// Size of the buffer each word of a command line is read into.
constexpr size_t CONSOLE_WORD_SIZE = 256;

// The whole text is a number in the base (0: decimal, 0x hexadecimal,
// leading 0 octal) that fits the range.
bool ParseConsoleInteger(const wchar_t *text, int base, int64_t minValue, int64_t maxValue, int64_t *value);
// An object, node, session or user identifier read in base 0; 0 (which no
// object has) when the word is not such a number.
uint32_t ParseConsoleObjectId(const wchar_t *word);
// "ERROR: <what> is not available in this build", for services whose
// subsystem this server does not contain yet.
void PrintNotAvailable(ServerConsole *console, const wchar_t *what);

struct ConsoleHelpEntry
{
   const wchar_t *command; // with its arguments, in lower case
   const wchar_t *description;
};
// The SHOW family's entries, ended by a row with a null command; the help
// text lists them between "set" and "sync".
extern const ConsoleHelpEntry g_showHelpEntries[];
void PrintConsoleHelp(ServerConsole *console);

int ConsoleAt(const wchar_t *arguments, ServerConsole *console);
int ConsoleBackup(const wchar_t *arguments, ServerConsole *console);
int ConsoleClear(const wchar_t *arguments, ServerConsole *console);
int ConsoleDatabasePool(const wchar_t *arguments, ServerConsole *console);
int ConsoleDebug(const wchar_t *arguments, ServerConsole *console);
int ConsoleDown(const wchar_t *arguments, ServerConsole *console);
int ConsoleDump(const wchar_t *arguments, ServerConsole *console);
int ConsoleHighAvailability(const wchar_t *arguments, ServerConsole *console);
int ConsoleGet(const wchar_t *arguments, ServerConsole *console);
int ConsoleHousekeeperRun(const wchar_t *arguments, ServerConsole *console);
int ConsoleLdapSync(const wchar_t *arguments, ServerConsole *console);
int ConsoleLog(const wchar_t *arguments, ServerConsole *console);
int ConsoleLogMark(const wchar_t *arguments, ServerConsole *console);
int ConsoleLogRotate(const wchar_t *arguments, ServerConsole *console);
int ConsoleExit(const wchar_t *arguments, ServerConsole *console);
int ConsoleKill(const wchar_t *arguments, ServerConsole *console);
int ConsoleNotify(const wchar_t *arguments, ServerConsole *console);
int ConsolePing(const wchar_t *arguments, ServerConsole *console);
int ConsolePoll(const wchar_t *arguments, ServerConsole *console);
int ConsoleScan(const wchar_t *arguments, ServerConsole *console);
int ConsoleSet(const wchar_t *arguments, ServerConsole *console);
int ConsoleRecommission(const wchar_t *arguments, ServerConsole *console);
int ConsoleReload(const wchar_t *arguments, ServerConsole *console);
int ConsoleShow(const wchar_t *arguments, ServerConsole *console);
int ConsoleSnapshot(const wchar_t *arguments, ServerConsole *console);
int ConsoleExec(const wchar_t *arguments, ServerConsole *console);

enum class ConsoleScriptStatus
{
   RAN,
   INVALID_NAME,
   DISABLED,
   NOT_FOUND,
   COMPILATION_ERROR,
   EXECUTION_ERROR
};

// Runs a script as EXEC does: only a script of the library or a file in a
// folder listed in "DebugConsole.AllowedScriptLocations", never a path the
// caller names. Why a script did not run is written to the console;
// *returnValue is the script's return value as a 32-bit integer.
ConsoleScriptStatus ExecuteConsoleScript(const wchar_t *name, const StringList &arguments, ServerConsole *console, int32_t *returnValue);
// A machine on a server script environment that prints to the console.
std::unique_ptr<OVSL_VM> CreateConsoleVM(ServerConsole *console);
// What EXEC and the administration channel share about script files: the
// file a script name stands for (".ovsl" added when the name has no dot),
// the folders that count, and the source of a regular file in one (UTF-8).
String ScriptFileName(const wchar_t *name);
// Not empty and without a path separator, so it cannot leave a folder.
bool IsPlainScriptName(const wchar_t *name);
// "DebugConsole.AllowedScriptLocations", trimmed: comma-separated folders
// and "@library".
String AllowedScriptLocations();
bool IsAbsoluteLocation(const wchar_t *location);
bool ReadScriptFile(const wchar_t *folder, const wchar_t *fileName, std::string *source);
// The return value as a 32-bit integer: booleans give 1 or 0, reals are
// truncated, integers give their lower 32 bits, anything else 0.
int32_t ScriptReturnValue(const OVSL_Value *result);
int ConsoleSync(const wchar_t *arguments, ServerConsole *console);
int ConsoleTcpPing(const wchar_t *arguments, ServerConsole *console);
int ConsoleThreadPool(const wchar_t *arguments, ServerConsole *console);
int ConsoleTrace(const wchar_t *arguments, ServerConsole *console);
int ConsoleTunnel(const wchar_t *arguments, ServerConsole *console);
int ConsoleDataMigration(const wchar_t *arguments, ServerConsole *console);
int ConsoleHelp(const wchar_t *arguments, ServerConsole *console);
