// SIGTERM and SIGINT blocked in every thread and taken by one thread of their own, which starts
// the server's shutdown once.
#include "shutdown-signals.h"

#include <ovcore-server.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <csignal>

static sigset_t s_shutdownSignals;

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
      InitiateShutdownW(SHUTDOWN_BY_SIGNAL);
      return;
   }
}

void StartShutdownSignalThread()
{
   if (!ThreadCreate(SignalThread))
      pthread_sigmask(SIG_UNBLOCK, &s_shutdownSignals, nullptr);
}
