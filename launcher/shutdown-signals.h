// Stop requests by signal. SIGTERM (service manager, kill) and SIGINT
// (Ctrl+C) are blocked in every thread and taken by one thread with sigwait,
// which runs the server's shutdown there as any stop request would: the
// shutdown never runs inside a signal handler, and no worker thread is
// interrupted by a signal.
//
// Call BlockShutdownSignals on the main thread before the core starts any
// thread (threads inherit the mask); a signal that arrives during start-up
// waits, pending, until StartShutdownSignalThread runs once the server is up.
#pragma once

void BlockShutdownSignals();
// Should the thread not start, the signals are unblocked again so that they
// still end the process.
void StartShutdownSignalThread();
