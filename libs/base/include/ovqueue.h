// Blocking FIFO queues that connect producer threads to consumer threads.
//
//   ObjectQueue<T>        pointers to records; an owning queue deletes the
//                         records still queued when it is cleared or destroyed
//   SharedObjectQueue<T>  shared pointers
//
// A consumer stops on a stop marker: either a producer puts one (the all-ones
// pointer, ObjectQueue::stopMarker()) behind the last record, or the queue is
// put into shutdown mode, after which a reader of an empty queue gets the
// marker (an empty pointer for SharedObjectQueue) instead of waiting.
// Records queued before a marker are always read before it.
//
// A put wakes a reader only when one waits for it. A reader of many records
// (ObjectQueue::getAll) first lets an empty queue fill for a moment without
// waiting for it, so a stream of records costs it a wake-up a batch rather
// than one a record.
//
// Thread-safe: any number of producers and consumers. Null records are not
// queued, since null is what a reader gets when nothing arrived in time.
#pragma once

#include "ovarray.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <vector>

#define INVALID_POINTER_VALUE (reinterpret_cast<void *>(~static_cast<uintptr_t>(0)))

// The waiting and shutdown logic shared by both queue kinds; E is the stored
// element and must be testable for emptiness.
template <typename E> class BlockingQueue
{
protected:
   mutable std::mutex m_lock;
   std::condition_variable m_available;
   std::deque<E> m_elements;
   // A copy of m_elements.size() kept under the lock, so that size() does
   // not take the lock the producers and consumers contend for.
   std::atomic<size_t> m_size{0};
   bool m_shutdown = false;
   int m_waiters = 0;

   void putElement(E &&e)
   {
      bool wake;
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_elements.push_back(std::move(e));
         m_size.store(m_elements.size(), std::memory_order_release);
         wake = (m_waiters > 0);
      }
      if (wake)
         m_available.notify_one();
   }

   // With the lock held: true once an element is queued or the queue is in
   // shutdown mode, false after timeout milliseconds (UINT32_MAX = forever).
   bool waitReady(std::unique_lock<std::mutex> &guard, uint32_t timeout)
   {
      auto ready = [this] { return !m_elements.empty() || m_shutdown; };
      bool isReady = true;
      m_waiters++;
      if (timeout == UINT32_MAX)
         m_available.wait(guard, ready);
      else
         isReady = m_available.wait_for(guard, std::chrono::milliseconds(timeout), ready);
      m_waiters--;
      return isReady;
   }

   // As waitReady, but an empty queue is first left to fill for gatherMs,
   // when puts do not wake this reader.
   bool waitGathered(std::unique_lock<std::mutex> &guard, uint32_t gatherMs, uint32_t timeout)
   {
      if (m_elements.empty() && !m_shutdown && gatherMs > 0)
         m_available.wait_for(guard, std::chrono::milliseconds(gatherMs));
      return waitReady(guard, timeout);
   }

   void clearElements()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_elements.clear();
      m_size.store(0, std::memory_order_release);
   }

   void putElementFront(E &&e)
   {
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_elements.push_front(std::move(e));
         m_size.store(m_elements.size(), std::memory_order_release);
      }
      m_available.notify_one();
   }

   E popFront()
   {
      E e = std::move(m_elements.front());
      m_elements.pop_front();
      m_size.store(m_elements.size(), std::memory_order_release);
      return e;
   }

   // Empty element when nothing is queued; endMarker once in shutdown mode.
   E takeElement(const E &endMarker)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_elements.empty())
         return popFront();
      return m_shutdown ? endMarker : E();
   }

   E waitElement(uint32_t timeout, const E &endMarker)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      if (!waitReady(guard, timeout))
         return E();
      if (!m_elements.empty())
         return popFront();
      return endMarker;
   }

public:
   // Puts and takes hold the lock for a few pointer moves, so a thread that
   // finds it held spins a moment before it sleeps: the sleep and the
   // wake-up cost both sides a system call, far more than the wait, and
   // many posting threads meet on the event queue's lock.
   explicit BlockingQueue()
   {
      pthread_mutexattr_t attributes;
      pthread_mutexattr_init(&attributes);
      pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
      pthread_mutex_init(m_lock.native_handle(), &attributes);
      pthread_mutexattr_destroy(&attributes);
   }
   BlockingQueue(const BlockingQueue &) = delete;
   BlockingQueue &operator=(const BlockingQueue &) = delete;

   // May lag a put or get under way on another thread.
   size_t size() const { return m_size.load(std::memory_order_acquire); }
   bool isEmpty() const { return size() == 0; }

   // From now on readers of an empty queue get the stop marker at once.
   void setShutdownMode()
   {
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_shutdown = true;
      }
      m_available.notify_all();
   }
   bool isShutdownMode() const
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_shutdown;
   }
};

template <typename T> class ObjectQueue : public BlockingQueue<T *>
{
   bool m_owner;

   void destroy(T *record)
   {
      if (m_owner && record != stopMarker())
         delete record;
   }

   // With the lock held: true when it came to the stop marker (or the queue
   // is in shutdown mode with nothing queued). The records go as one range,
   // so that the producers wait for the lock as briefly as can be. taken
   // sees the records moved (if any) before the queue's size drops.
   template <typename Ends, typename Taken> bool moveOut(std::vector<T *> &out, size_t max, Ends ends, Taken taken)
   {
      if (this->m_elements.empty())
         return true;
      auto first = this->m_elements.begin();
      auto last = first + static_cast<std::ptrdiff_t>(std::min(max, this->m_elements.size()));
      auto end = std::find_if(first, last, [&ends](T *record) { return record == stopMarker() || ends(record); });
      bool stopped = (end != last) && (*end == stopMarker());
      if (end != last && !stopped)
         ++end;
      size_t moved = static_cast<size_t>(end - first);
      out.insert(out.end(), first, end);
      if (moved > 0)
         taken(out.data() + (out.size() - moved), moved);
      this->m_elements.erase(first, stopped ? end + 1 : end);
      // Once for the batch: the size is read by producers on other cores.
      this->m_size.store(this->m_elements.size(), std::memory_order_release);
      return stopped;
   }

public:
   static T *stopMarker() { return static_cast<T *>(INVALID_POINTER_VALUE); }

   // The block size is a capacity hint kept for callers' sizing; the queue
   // grows as needed.
   explicit ObjectQueue(size_t blockSize = 256, Ownership owner = Ownership::False) : m_owner(owner == Ownership::True) {}
   ~ObjectQueue() { clear(); }

   // Takes over the record when the queue is owning.
   void put(T *record)
   {
      if (record != nullptr)
         this->putElement(std::move(record));
   }
   // Ahead of everything queued, for a record a reader hands back.
   void putFront(T *record)
   {
      if (record != nullptr)
         this->putElementFront(std::move(record));
   }
   void putStopMarker() { this->putElement(stopMarker()); }
   // In their order, under one lock; takes them over like put.
   void putAll(const std::vector<T *> &records)
   {
      bool wake;
      {
         std::lock_guard<std::mutex> guard(this->m_lock);
         for (T *record : records)
            if (record != nullptr)
               this->m_elements.push_back(record);
         this->m_size.store(this->m_elements.size(), std::memory_order_release);
         wake = (this->m_waiters > 0);
      }
      if (wake)
         this->m_available.notify_one();
   }

   // Next record or null when the queue is empty (the stop marker in shutdown mode).
   T *get() { return this->takeElement(stopMarker()); }

   // Waits up to timeout milliseconds (UINT32_MAX = forever); null on time-out.
   T *getOrBlock(uint32_t timeout = UINT32_MAX) { return this->waitElement(timeout, stopMarker()); }

   // Moves up to max queued records to the end of out, in their order, and
   // answers true when it came to the stop marker, which is taken but not
   // moved (true as well in shutdown mode with nothing queued). An empty
   // queue is first left to fill for gatherMs, then waited on up to timeout
   // milliseconds (UINT32_MAX = forever) for its first record.
   bool getAll(std::vector<T *> &out, size_t max, uint32_t gatherMs, uint32_t timeout)
   {
      std::unique_lock<std::mutex> guard(this->m_lock);
      if (!this->waitGathered(guard, gatherMs, timeout))
         return false;
      return moveOut(
          out, max, [](const T *) { return false; }, [](T *const *, size_t) {});
   }

   // As getAll without the gathering, but the records after one that ends
   // the take (ends(record) true; it is moved) stay queued, so that a
   // consumer sharing the queue with others can stop at it. taken(records,
   // count) sees the records moved while the lock is held and before size()
   // drops, so that a reader adding size() (read first) to what taken
   // counts never misses a record on its way out.
   template <typename Ends, typename Taken> bool getAllUntil(std::vector<T *> &out, size_t max, uint32_t timeout, Ends ends, Taken taken)
   {
      std::unique_lock<std::mutex> guard(this->m_lock);
      if (!this->waitReady(guard, timeout))
         return false;
      return moveOut(out, max, ends, taken);
   }

   // Drops every queued record (deleting it when owning).
   void clear()
   {
      std::deque<T *> dropped;
      {
         std::lock_guard<std::mutex> guard(this->m_lock);
         dropped.swap(this->m_elements);
         this->m_size.store(0, std::memory_order_release);
      }
      for (T *record : dropped)
         destroy(record);
   }
};

template <typename T> class SharedObjectQueue : public BlockingQueue<std::shared_ptr<T>>
{
public:
   explicit SharedObjectQueue(size_t blockSize = 256) {}

   void put(std::shared_ptr<T> record)
   {
      if (record != nullptr)
         this->putElement(std::move(record));
   }

   // Empty pointer when nothing is queued, and as the end marker in shutdown mode.
   std::shared_ptr<T> get() { return this->takeElement(nullptr); }
   std::shared_ptr<T> getOrBlock(uint32_t timeout = UINT32_MAX) { return this->waitElement(timeout, nullptr); }

   void clear() { this->clearElements(); }
};
