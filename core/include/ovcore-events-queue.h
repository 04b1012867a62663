// The global event queue, which every post of the server enters and the
// event processor reads. Many threads post at once, so a post takes no
// lock: events are linked through a field of their own, the posting thread
// swaps itself in as the tail (one atomic exchange) and then links its
// predecessor to itself; the reader walks the list from its head. The tail
// is the one line every post changes. Posts are counted on stripes (a line
// each thread changes on its own), and the count of sleeping readers, which
// every post reads, lies on a line only a reader going to sleep or waking
// changes: on the tail's line, which the posting threads take from each
// other all the time, each post fetched it up to three times. The reader's
// head, changed for every event, lies on a line no post reads, and the
// count of events taken, which the size reads, on one the reader changes
// once a batch. A reader sleeps only on an empty queue, and a post wakes it
// only then.
//
// Between a post's two steps the events behind it cannot be reached yet;
// a reader that finds the queue in that state waits for the step, so
// events are read in the order of their exchanges, and every event of one
// thread in the order that thread posted them.
//
// Thread-safety: any thread may put and ask the size. The reading calls
// (get, getOrBlock, getAll, consume, clear) hold a lock of their own, a
// sleeping reader too, so readers run one at a time. The queue owns the
// events queued on it.
#pragma once

#include "ovcore-events-event.h"
#include "ovcore-kernel-striped-count.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class EventQueue
{
 public:
   EventQueue();
   ~EventQueue();
   EventQueue(const EventQueue &) = delete;
   EventQueue &operator=(const EventQueue &) = delete;

   // What a reader gets for a stop marker.
   static Event *stopMarker() { return reinterpret_cast<Event *>(~static_cast<uintptr_t>(0)); }

   // Takes the event over; null is not queued.
   void put(Event *event);
   // Everything queued before it is read before it.
   void putStopMarker();

   // The next event, the stop marker, or null when the queue is empty.
   Event *get();
   // Waits up to timeout milliseconds (UINT32_MAX = forever); null on time-out.
   Event *getOrBlock(uint32_t timeout = UINT32_MAX);
   // Moves up to max events to the end of out, in their order, and answers
   // true when it came to a stop marker, which is taken but not moved. An
   // empty queue is first left to fill for gatherMs, when posts do not wake
   // the reader, then waited on up to timeout milliseconds (UINT32_MAX =
   // forever) for its first event.
   bool getAll(std::vector<Event *> &out, size_t max, uint32_t gatherMs, uint32_t timeout);
   // As getAll, but each event goes to handle as it leaves the list, while
   // the next one's first lines are fetched: the list is reached one event
   // at a time, so a batch taken whole would wait for each event's line in
   // turn before any work began. handle runs with the readers' lock held
   // and must not read this queue.
   bool consume(size_t max, uint32_t gatherMs, uint32_t timeout, const std::function<void(Event *)> &handle);
   // Deletes every queued event.
   void clear();

   // May lag a put or get under way on another thread.
   size_t size() const;
   bool isEmpty() const { return size() == 0; }

 private:
   // Written by every post.
   alignas(64) std::atomic<EventQueueLink *> m_tail;
   // Read by every post.
   alignas(64) std::atomic<int> m_sleepingReaders{0};
   StripedCount m_posted;
   // The reader's alone (under m_readerLock), written for every event taken.
   alignas(64) EventQueueLink *m_head;
   EventQueueLink m_stub;
   // Written once a batch, read by every post whose thread asks the size.
   alignas(64) std::atomic<uint64_t> m_taken{0};
   alignas(64) std::mutex m_readerLock;
   std::mutex m_wakeLock;
   std::condition_variable m_wake;

   void link(EventQueueLink *link);
   void wakeReader();
   bool hasLinks() const;
   EventQueueLink *unlinkHead();
   EventQueueLink *takeLink(bool patient);
   bool waitForLinks(uint32_t timeout);
   bool waitForBatch(uint32_t gatherMs, uint32_t timeout);
   template <typename Take> bool takeBatch(size_t max, Take take);
   Event *takeEvent();
   void countTaken(uint64_t count);
};
