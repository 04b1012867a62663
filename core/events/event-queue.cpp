// The queue of posted events: a lock-free list from many posters to the processing threads,
// with sleeping readers woken, batches taken, a stop marker, and its size from its counts.
#include "ovcore-events-queue.h"
#include "event-processing.h"

#include <ovcpurelax.h>

#include <chrono>
#include <thread>

// The list always holds a link: the stub when nothing else is left, so a
// post never finds it empty. Counts: posted before a link enters, taken
// after it left, so that a reader of both that reads taken first never sees
// fewer posted than taken.
EventQueue::EventQueue() : m_tail(&m_stub), m_head(&m_stub) {}

EventQueue::~EventQueue()
{
   clear();
}

void EventQueue::link(EventQueueLink *link)
{
   link->next.store(nullptr, std::memory_order_relaxed);
   EventQueueLink *previous = m_tail.exchange(link);
   previous->next.store(link, std::memory_order_release);
}

// Sequentially consistent with a sleeping reader's count and its look at
// the tail: either the reader saw this post's tail, or this sees the reader.
void EventQueue::wakeReader()
{
   if (m_sleepingReaders.load() == 0)
      return;
   {
      std::lock_guard<std::mutex> guard(m_wakeLock);
   }
   m_wake.notify_one();
}

void EventQueue::put(Event *event)
{
   if (event == nullptr)
      return;
   m_posted.add(1, std::memory_order_relaxed);
   link(event);
   wakeReader();
}

void EventQueue::putStopMarker()
{
   EventQueueLink *marker = new EventQueueLink();
   marker->isStopMarker = true;
   m_posted.add(1, std::memory_order_relaxed);
   link(marker);
   wakeReader();
}

size_t EventQueue::size() const
{
   uint64_t taken = m_taken.load(std::memory_order_acquire);
   uint64_t posted = static_cast<uint64_t>(m_posted.sum());
   return static_cast<size_t>(posted - taken);
}

// True while a link other than the stub is in the list, including one whose
// post is between its two steps.
bool EventQueue::hasLinks() const
{
   return (m_head != &m_stub) || (m_tail.load() != &m_stub);
}

// The head when its successor is known (the stub skipped); null when the
// list holds nothing else, or when the link behind the head is still being
// made. The stub goes behind a last link, so that the last one can leave.
EventQueueLink *EventQueue::unlinkHead()
{
   EventQueueLink *head = m_head;
   EventQueueLink *next = head->next.load(std::memory_order_acquire);
   if (head == &m_stub)
   {
      if (next == nullptr)
         return nullptr;
      m_head = head = next;
      next = next->next.load(std::memory_order_acquire);
   }
   if (next == nullptr)
   {
      if (m_tail.load() != head)
         return nullptr;
      link(&m_stub);
      next = head->next.load(std::memory_order_acquire);
      if (next == nullptr)
         return nullptr;
   }
   m_head = next;
   return head;
}

// A post between its steps is a few instructions from done, unless its
// thread lost its CPU in them: it is waited for a moment on the CPU, then
// (when patient) by giving the CPU up.
static const int LINK_SPINS = 32;

// Null when the queue is empty, or, when not patient, while a post stays
// between its steps past the moment.
EventQueueLink *EventQueue::takeLink(bool patient)
{
   for (int spins = 0;; spins++)
   {
      EventQueueLink *link = unlinkHead();
      if ((link != nullptr) || !hasLinks())
         return link;
      if (spins < LINK_SPINS)
         CpuRelax();
      else if (patient)
         std::this_thread::yield();
      else
         return nullptr;
   }
}

void EventQueue::countTaken(uint64_t count)
{
   if (count > 0)
      m_taken.store(m_taken.load(std::memory_order_relaxed) + count, std::memory_order_release);
}

Event *EventQueue::takeEvent()
{
   EventQueueLink *link = takeLink(true);
   if (link == nullptr)
      return nullptr;
   countTaken(1);
   if (!link->isStopMarker)
      return static_cast<Event *>(link);
   delete link;
   return stopMarker();
}

// With the readers' lock held: true once a link is queued, false after
// timeout milliseconds (UINT32_MAX = forever). The sleep is on a lock of
// its own, which a post takes to wake the reader, so that a post from a
// thread in the middle of reading (a processing thread posts events of its
// own) never waits for the readers' lock.
bool EventQueue::waitForLinks(uint32_t timeout)
{
   if (hasLinks())
      return true;
   std::unique_lock<std::mutex> guard(m_wakeLock);
   m_sleepingReaders.fetch_add(1);
   bool ready = true;
   auto linked = [this] { return hasLinks(); };
   if (timeout == UINT32_MAX)
      m_wake.wait(guard, linked);
   else
      ready = m_wake.wait_for(guard, std::chrono::milliseconds(timeout), linked);
   m_sleepingReaders.fetch_sub(1);
   return ready;
}

Event *EventQueue::get()
{
   std::lock_guard<std::mutex> guard(m_readerLock);
   return takeEvent();
}

Event *EventQueue::getOrBlock(uint32_t timeout)
{
   std::lock_guard<std::mutex> guard(m_readerLock);
   return waitForLinks(timeout) ? takeEvent() : nullptr;
}

// With the readers' lock held: an empty queue is first left to fill for
// gatherMs, when posts do not wake the reader.
bool EventQueue::waitForBatch(uint32_t gatherMs, uint32_t timeout)
{
   if (!hasLinks() && (gatherMs > 0))
   {
      std::unique_lock<std::mutex> guard(m_wakeLock);
      m_wake.wait_for(guard, std::chrono::milliseconds(gatherMs));
   }
   return waitForLinks(timeout);
}

// With the readers' lock held: hands up to max events to take, in order; true when
// it came to a stop marker. Once a batch has begun, a post that stays
// between its steps ends it.
template <typename Take> bool EventQueue::takeBatch(size_t max, Take take)
{
   uint64_t taken = 0;
   bool stopped = false;
   while (taken < max)
   {
      EventQueueLink *link = takeLink(taken == 0);
      if (link == nullptr)
         break;
      taken++;
      if (link->isStopMarker)
      {
         delete link;
         stopped = true;
         break;
      }
      take(static_cast<Event *>(link));
   }
   countTaken(taken);
   return stopped;
}

bool EventQueue::getAll(std::vector<Event *> &out, size_t max, uint32_t gatherMs, uint32_t timeout)
{
   std::lock_guard<std::mutex> guard(m_readerLock);
   if (!waitForBatch(gatherMs, timeout))
      return false;
   return takeBatch(max, [&out](Event *event) { out.push_back(event); });
}

bool EventQueue::consume(size_t max, uint32_t gatherMs, uint32_t timeout, const std::function<void(Event *)> &handle)
{
   std::lock_guard<std::mutex> guard(m_readerLock);
   if (!waitForBatch(gatherMs, timeout))
      return false;
   return takeBatch(max,
                    [this, &handle](Event *event)
                    {
                       if (m_head != &m_stub)
                          PrefetchEvent(static_cast<Event *>(m_head));
                       handle(event);
                    });
}

void EventQueue::clear()
{
   std::lock_guard<std::mutex> guard(m_readerLock);
   uint64_t taken = 0;
   for (EventQueueLink *link = takeLink(true); link != nullptr; link = takeLink(true))
   {
      taken++;
      if (link->isStopMarker)
         delete link;
      else
         delete static_cast<Event *>(link);
   }
   countTaken(taken);
}
