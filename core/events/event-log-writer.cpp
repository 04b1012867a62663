// The writer thread: it takes what is queued as one burst (up to
// MAX_BURST events), writes it in one transaction and, while further events
// come within FOLLOW_UP_WAIT_MS, goes on with the same connection and
// prepared statement, so a stream of events costs one prepare.
#include "event-log-writer-internal.h"
#include "event-log-writer.h"

#include "ovcore-events-codes.h"
#include "ovcore-events-statistics.h"

#include <ovlog.h>

#include <ctime>

static const size_t MAX_BURST = 1000;
static const uint32_t FOLLOW_UP_WAIT_MS = 500;

static EventLogQueue s_eventLogQueue;
static EventLogRateLimiter s_eventLogRateLimiter;

void QueueEventForLogWriter(Event *event)
{
   s_eventLogQueue.put(event);
}

void ResetEventLogRateLimiter()
{
   s_eventLogRateLimiter.reset();
}

// The next event the rate limiter lets through, as EventLogQueue::take answers.
static Event *TakeAdmittedEvent(uint32_t timeout)
{
   for (;;)
   {
      Event *event = s_eventLogQueue.take(timeout);
      if (event == nullptr || event == EventLogQueue::stopMarker() || event->getCode() != SYS_DB_QUERY_FAILED ||
          s_eventLogRateLimiter.admit(event->getTimestamp(), time(nullptr)))
         return event;
      ovlog_debug_tag(L"event.proc", 5, L"EventLogger: event %ls with ID %llu dropped by rate limiter", event->getName(),
                      static_cast<unsigned long long>(event->getId()));
      s_eventLogQueue.dropLast();
   }
}

// Adds what is queued now to the hand; true when the stop marker came.
static bool FillBurst()
{
   while (s_eventLogQueue.hand().size() < MAX_BURST)
   {
      Event *event = TakeAdmittedEvent(0);
      if (event == nullptr)
         return false;
      if (event == EventLogQueue::stopMarker())
         return true;
   }
   return false;
}

// Bursts on one connection from the event in hand on, until no event comes
// within FOLLOW_UP_WAIT_MS; false once the writer must end (stop marker or
// fenced node).
static bool WriteBursts()
{
   EventLogBatch batch;
   for (;;)
   {
      bool stopped = FillBurst();
      if (!batch.write(s_eventLogQueue.hand()))
         return false;
      s_eventLogQueue.dropHand();
      if (stopped)
         return false;
      Event *next = TakeAdmittedEvent(FOLLOW_UP_WAIT_MS);
      if (next == nullptr)
         return true;
      if (next == EventLogQueue::stopMarker())
         return false;
   }
}

static void EventLogWriterThread()
{
   ThreadSetName("EventLogger");
   for (;;)
   {
      Event *first = TakeAdmittedEvent(UINT32_MAX);
      if (first == EventLogQueue::stopMarker() || !WriteBursts())
         break;
   }
   s_eventLogQueue.dropHand();
}

THREAD StartEventLogWriter()
{
   return ThreadCreateEx(EventLogWriterThread);
}

void StopEventLogWriter()
{
   s_eventLogQueue.putStopMarker();
}

Event *FindEventInLoggerQueue(uint64_t eventId)
{
   return s_eventLogQueue.findCopy(eventId);
}

uint32_t GetEventLogWriterQueueSize()
{
   return static_cast<uint32_t>(s_eventLogQueue.unwritten());
}
