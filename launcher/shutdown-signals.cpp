#include "shutdown-signals.h"

#include <ovcore-server.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <atomic>
#include <csignal>

static sigset_t s_shutdownSignals;
static THREAD s_signalThread = INVALID_THREAD_HANDLE;
static std::atomic<bool> s_shutdownBySignal{false};

void BlockShutdownSignals()
{
   sigemptyset(&s_shutdownSignals);
   sigaddset(&s_shutdownSignals, SIGTERM);
   sigaddset(&s_shutdownSignals, SIGINT);
   pthread_sigmask(SIG_BLOCK, &s_shutdownSignals, nullptr);
}

// A signal that comes while another stop request already shuts the server
// down is dropped: the shutdown runs once.
static void SignalThread()
{
   ThreadSetName("ShutdownSignal");
   for (;;)
   {
      int signal;
      if (sigwait(&s_shutdownSignals, &signal) != 0 || IsServerFlagSet(AF_SHUTDOWN))
         continue;
      s_shutdownBySignal = true;
      InitiateShutdownW(SHUTDOWN_BY_SIGNAL);
      return;
   }
}

void StartShutdownSignalThread()
{
   s_signalThread = ThreadCreateEx(SignalThread);
   if (s_signalThread == INVALID_THREAD_HANDLE)
      pthread_sigmask(SIG_UNBLOCK, &s_shutdownSignals, nullptr);
}

void WaitForSignalShutdown()
{
   if (s_shutdownBySignal)
      ThreadJoin(s_signalThread);
}
