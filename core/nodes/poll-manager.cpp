#include "ovcore-nodes.h"

// With no pollers to register the manager is ready at once; the activation
// waits for this signal.
THREAD StartPollManager(Condition *ready)
{
   ready->set();
   return INVALID_THREAD_HANDLE;
}
