// Start-up of a process that uses the base library, and the hook that runs
// when the process crashes. Call InitOrvaneProcess first thing in main(),
// before other threads exist.
#pragma once

#include "ovtypes.h"

// Sets the character type locale to UTF-8 (so narrow %s arguments of wide
// formats are read as UTF-8), ignores SIGPIPE (a closed peer is an error
// return, not the end of the process) and seeds the C random generator.
// commandLineTool: standard output is line-buffered, so a tool's output and
// its error lines appear in order. quietLog: lines logged before the log is
// opened are dropped instead of going to standard error.
void InitOrvaneProcess(bool commandLineTool, bool quietLog);

// Called on the crashing thread with the signal number, before the crash
// report is written; must restrict itself to async-signal-safe calls.
typedef void (*CrashHook)(int signal);

// Catches fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): runs the
// hook, writes the stack of the crashing thread to
// "<dumpDir>/<processName>-<pid>-<time>.crash", then lets the signal end the
// process with its default action. fullDump also lifts the core file size
// limit so the system writes a full core dump. False when the handlers could
// not be installed.
bool StartCrashHandler(const char *processName, const wchar_t *dumpDir, bool fullDump, CrashHook hook);
void StopCrashHandler();
