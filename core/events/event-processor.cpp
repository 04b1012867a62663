#include "ovcore-events.h"

bool InitEventSubsystem()
{
   return LoadEventTemplates();
}

void ShutdownEventSubsystem() {}

THREAD StartEventProcessor()
{
   return INVALID_THREAD_HANDLE;
}

void StopEventProcessor() {}

void StartISCListener() {}
