// Inside of the event log writer: its queue together with the events it has
// taken, the rate limiter of database-failure events, and the writing of a
// burst of events as event_log rows.
#pragma once

#include "ovcore-events-event.h"
#include "ovcore-kernel-writer-retry.h"

#include <ovdb.h>
#include <ovqueue.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A processed event handed to the writer, with its JSON form made by the
// thread that hands it over: the one writer thread is the road's narrowest
// part, and the event does not change once handed over.
struct LoggedEvent
{
   explicit LoggedEvent(Event *handedOver) : event(handedOver), json(handedOver->toJsonText()) {}

   std::unique_ptr<Event> event;
   std::string json;
};

// The writer's queue and its hand, the events it has taken and not yet
// written. A burst is committed as a whole, so its events stay findable in
// the hand until then; one lock (the queue's) guards queue and hand, so an
// event moving from one to the other is never missed by a reader.
//
// Thread-safety: any thread puts and searches; only the writer thread takes
// and drops, and only it reads the hand without the lock.
class EventLogQueue : public ObjectQueue<LoggedEvent>
{
 public:
   EventLogQueue() : ObjectQueue<LoggedEvent>(4096, Ownership::True) {}
   ~EventLogQueue() { dropHand(); }

   // Moves what is queued into the hand, in order, up to a hand of maxHand
   // events, and deletes those of them admit refuses; true when the stop
   // marker came, which stays out of the hand. Waits as
   // ObjectQueue::getAll: an empty queue is left to fill for gatherMs, then
   // waited on up to timeout milliseconds (UINT32_MAX waits for ever).
   bool take(size_t maxHand, uint32_t gatherMs, uint32_t timeout, const std::function<bool(const Event &)> &admit);
   // Deletes every event in the hand.
   void dropHand();
   const std::vector<LoggedEvent *> &hand() const { return m_hand; }

   // A copy of the event with that ID from queue or hand, else null.
   Event *findCopy(uint64_t eventId) const;
   // Events in queue and hand.
   size_t unwritten() const;

 private:
   std::vector<LoggedEvent *> m_hand;
};

// Lets at most RING_SIZE database-failure events through in any WINDOW
// seconds: a failing database posts such an event for each failed query,
// the writer's own included, and would otherwise flood its own log.
//
// Thread-safety: any thread.
class EventLogRateLimiter
{
 public:
   static constexpr int RING_SIZE = 30;
   static constexpr int64_t WINDOW = 60;

   // Every event counts, admitted or not, so a flood that keeps coming
   // faster than the limit stays shut out.
   bool admit(int64_t eventTimestamp, int64_t now);
   void reset();

 private:
   std::mutex m_lock;
   int64_t m_ring[RING_SIZE] = {};
   int m_position = 0;
};

// event_log rows on one pooled connection with prepared statements, kept
// from burst to burst while events keep coming. On PostgreSQL a burst goes
// in multi-row INSERTs of rowsPerStatement rows, since the server's cost of
// a row falls with every row a statement holds; the rows short of a whole
// statement go one a statement.
class EventLogBatch
{
 public:
   explicit EventLogBatch(int rowsPerStatement = 1);
   ~EventLogBatch();
   EventLogBatch(const EventLogBatch &) = delete;
   EventLogBatch &operator=(const EventLogBatch &) = delete;

   // Writes the events in their order, all in one transaction while the
   // database takes them. After a failure the rows go one at a time, and a
   // failing row is tried again with growing pauses until it is written or
   // has failed MAX_ATTEMPTS times, when it is counted and logged as
   // refused. Without a connection (the shutdown's wait for one is over)
   // the events are counted and logged as refused. False when the node is
   // fenced: the rest stays unwritten.
   bool write(const std::vector<LoggedEvent *> &events);

   static constexpr int MAX_ATTEMPTS = 10;

 private:
   // Its wait ends with the shutdown's, so a database that can no longer be
   // opened does not hold the stop; m_hdb is null then.
   WriterConnection m_connection;
   db_handle_t *m_hdb;
   db_statement_t *m_rowStatement;
   db_statement_t *m_rowsStatement;
   size_t m_rowsPerStatement;

   bool insert(const std::vector<LoggedEvent *> &events, size_t first, size_t end, wchar_t *errorText);
   bool execute(LoggedEvent *const *events, size_t count, bool pipelined, wchar_t *errorText);
   db_statement_t *statementFor(size_t rows, wchar_t *errorText);
   void forgetStatements();
};

// Rows a multi-row INSERT of the event log writer holds on this database.
int EventLogRowsPerStatement();

// Test seam: the pause before a failed row is tried again (by default a
// sleep that ends early when the server shuts down).
extern void (*g_eventLogRetryPause)(uint32_t milliseconds);
