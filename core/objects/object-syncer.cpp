#include "ovcore-objects.h"

THREAD StartObjectSyncer()
{
   return INVALID_THREAD_HANDLE;
}

void WakeupSyncerThread() {}
