// The events of the thread watchdog: a thread past its deadline and its
// return, posted with the server as their source.
#include "ovcore-events-builder.h"
#include "ovcore-events-watchdog.h"
#include "ovcore-kernel-watchdog.h"

static void PostWatchdogEvent(int state, const wchar_t *threadName)
{
   uint32_t code = (state == WATCHDOG_THREAD_NOT_RESPONDING) ? SYS_THREAD_HANG : SYS_THREAD_RUNNING;
   EventBuilder(code, GetSystemEventSourceId()).param(L"threadName", threadName).post();
}

void InstallWatchdogEventSink()
{
   SetWatchdogStateSink(PostWatchdogEvent);
}
