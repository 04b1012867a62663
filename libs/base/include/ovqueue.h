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
// Thread-safe: any number of producers and consumers. Null records are not
// queued, since null is what a reader gets when nothing arrived in time.
#pragma once

#include "ovarray.h"
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#define INVALID_POINTER_VALUE (reinterpret_cast<void *>(~static_cast<uintptr_t>(0)))

// The waiting and shutdown logic shared by both queue kinds; E is the stored
// element and must be testable for emptiness.
template <typename E> class BlockingQueue
{
protected:
   mutable std::mutex m_lock;
   std::condition_variable m_available;
   std::deque<E> m_elements;
   bool m_shutdown = false;

   void putElement(E &&e)
   {
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_elements.push_back(std::move(e));
      }
      m_available.notify_one();
   }

   void putElementFront(E &&e)
   {
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_elements.push_front(std::move(e));
      }
      m_available.notify_one();
   }

   E popFront()
   {
      E e = std::move(m_elements.front());
      m_elements.pop_front();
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
      auto ready = [this] { return !m_elements.empty() || m_shutdown; };
      if (timeout == UINT32_MAX)
         m_available.wait(guard, ready);
      else if (!m_available.wait_for(guard, std::chrono::milliseconds(timeout), ready))
         return E();
      if (!m_elements.empty())
         return popFront();
      return endMarker;
   }

public:
   explicit BlockingQueue() = default;
   BlockingQueue(const BlockingQueue &) = delete;
   BlockingQueue &operator=(const BlockingQueue &) = delete;

   size_t size() const
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_elements.size();
   }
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

   // Next record or null when the queue is empty (the stop marker in shutdown mode).
   T *get() { return this->takeElement(stopMarker()); }

   // Waits up to timeout milliseconds (UINT32_MAX = forever); null on time-out.
   T *getOrBlock(uint32_t timeout = UINT32_MAX) { return this->waitElement(timeout, stopMarker()); }

   // Drops every queued record (deleting it when owning).
   void clear()
   {
      std::deque<T *> dropped;
      {
         std::lock_guard<std::mutex> guard(this->m_lock);
         dropped.swap(this->m_elements);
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

   void clear()
   {
      std::lock_guard<std::mutex> guard(this->m_lock);
      this->m_elements.clear();
   }
};
