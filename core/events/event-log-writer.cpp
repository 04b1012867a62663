#include "event-log-writer.h"

#include "ovcore-events-statistics.h"

#include "ovcore-events-event.h"

void QueueEventForLogWriter(Event *event)
{
   delete event;
}

void ResetEventLogRateLimiter() {}

THREAD StartEventLogWriter()
{
   return INVALID_THREAD_HANDLE;
}

void StopEventLogWriter() {}

Event *FindEventInLoggerQueue(uint64_t)
{
   return nullptr;
}

uint32_t GetEventLogWriterQueueSize()
{
   return 0;
}
