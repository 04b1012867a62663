// The writer thread: it takes what is queued as one burst (up to
// MAX_BURST events), writes it in one transaction and, while further events
// come within FOLLOW_UP_WAIT_MS, goes on with the same connection and
// prepared statement, so a stream of events costs one prepare. Before it
// waits it lets the queue fill for WRITER_GATHER_MS, unwoken by the processor's
// puts, so a stream costs a wake-up and a commit a burst, not an event.
#include "event-log-writer-internal.h"
#include "event-log-writer.h"

#include "ovcore-events-codes.h"
#include "ovcore-events-statistics.h"

#include <ovlog.h>

#include <ctime>

static const size_t MAX_BURST = 1000;
static const uint32_t FOLLOW_UP_WAIT_MS = 500;
static const uint32_t WRITER_GATHER_MS = 5;

static EventLogQueue s_eventLogQueue;
static EventLogRateLimiter s_eventLogRateLimiter;
// Read as the writer starts.
static int s_eventLogRowsPerStatement = 1;

void QueueEventForLogWriter(Event *event)
{
   s_eventLogQueue.put(new LoggedEvent(event));
}

void ResetEventLogRateLimiter()
{
   s_eventLogRateLimiter.reset();
}

// Moves what is queued into the hand, but for the database-failure events
// the rate limiter holds back; true when the stop marker came.
static bool TakeAdmittedEvents(uint32_t timeout)
{
   return s_eventLogQueue.take(MAX_BURST, WRITER_GATHER_MS, timeout,
                               [](const Event &event)
                               {
                                  if (event.getCode() != SYS_DB_QUERY_FAILED ||
                                      s_eventLogRateLimiter.admit(event.getTimestamp(), time(nullptr)))
                                     return true;
                                  ovlog_debug_tag(L"event.proc", 5, L"EventLogger: event %ls with ID %llu dropped by rate limiter",
                                                  event.getName(), static_cast<unsigned long long>(event.getId()));
                                  return false;
                               });
}

// Bursts on one connection from the events in hand on, until none comes
// within FOLLOW_UP_WAIT_MS; false once the writer must end (stop marker or
// fenced node).
static bool WriteBursts(bool stopped)
{
   EventLogBatch batch(s_eventLogRowsPerStatement);
   for (;;)
   {
      if (!batch.write(s_eventLogQueue.hand()))
         return false;
      s_eventLogQueue.dropHand();
      if (stopped)
         return false;
      stopped = TakeAdmittedEvents(FOLLOW_UP_WAIT_MS);
      if (s_eventLogQueue.hand().empty() && !stopped)
         return true;
   }
}

static void EventLogWriterThread()
{
   ThreadSetName("EventLogger");
   s_eventLogRowsPerStatement = EventLogRowsPerStatement();
   bool running = true;
   while (running)
   {
      bool stopped = TakeAdmittedEvents(UINT32_MAX);
      running = s_eventLogQueue.hand().empty() ? !stopped : WriteBursts(stopped);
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
