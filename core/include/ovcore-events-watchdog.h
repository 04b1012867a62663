// SYS_THREAD_HANG and SYS_THREAD_RUNNING for the thread watchdog, which lies
// in the kernel below the event layer and so reports through the sink
// installed here.
//
// Thread-safety: install once at start-up, before the watchdog thread starts.
#pragma once

void InstallWatchdogEventSink();
