// Thread watchdog. Long-running server threads that must make progress at a
// known rate register with the longest time they may go without reporting,
// then report regularly (WatchdogNotify) or announce a wait of unknown length
// (WatchdogStartSleep). The watchdog thread checks every 20 seconds, raises
// an event and an error line for a running thread past its deadline, and a
// second event when that thread reports again.
//
// Thread-safety: every call may come from any thread; one mutex guards the
// table. Entries are appended in registration order and never removed, so an
// index stays valid for the life of the process.
#pragma once

#include <cstdint>

class ServerConsole;
class StringList;

#define WATCHDOG_THREAD_RUNNING 0
#define WATCHDOG_THREAD_SLEEPING 1
#define WATCHDOG_THREAD_NOT_RESPONDING 2

// Each owner registers once with a short fixed name (at most 63 characters
// are kept); the table is meant for about 64 threads.
uint32_t WatchdogAddThread(const wchar_t *name, uint64_t interval);
// Both are ignored for an unknown index and once process shutdown has begun.
void WatchdogNotify(uint32_t index);
void WatchdogStartSleep(uint32_t index);
// State of the first entry with that name (case-insensitive), -1 when none.
int WatchdogGetState(const wchar_t *name);
void WatchdogGetThreads(StringList *list);
void WatchdogPrintStatus(ServerConsole *console);

// Where a missed deadline (WATCHDOG_THREAD_NOT_RESPONDING) and the report
// after it (WATCHDOG_THREAD_RUNNING) go besides the log: the event layer
// above installs its sink at start-up, before StartWatchdog.
typedef void (*WatchdogStateSink)(int state, const wchar_t *threadName);
void SetWatchdogStateSink(WatchdogStateSink sink);

void StartWatchdog();
void WaitForWatchdogThread();
