// The completion of the server's start-up that waiters are released by.
#include "ovcore-kernel-startup-completion.h"

#include <ovmutex.h>

// Manual reset: set once at the end of the activation and never reset.
static Condition s_startupCompleted(true);

void SetServerStartupCompleted()
{
   s_startupCompleted.set();
}

void WaitForServerStartupCompletion()
{
   s_startupCompleted.wait(INFINITE);
}
