// The thread of a storage driver's sender with the lock, the wake-up and
// the stop flag it waits on. Value threads take the lock to queue and wake
// the thread; stop wakes it, and the body sees stopping() at its next turn.
//
// Thread-safety: any thread may queue under lock() and call wakeUp(); start
// and stop come from the driver's init and shutdown.
#pragma once

#include <ovthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class SenderThread
{
 public:
   SenderThread() = default;
   ~SenderThread() { stop(); }
   SenderThread(const SenderThread &) = delete;
   SenderThread &operator=(const SenderThread &) = delete;

   void start(std::function<void()> body) { m_thread = ThreadCreateEx(std::move(body)); }
   // Sets the stop flag, wakes the thread and waits for it to end; nothing
   // when it never started.
   void stop()
   {
      if (m_thread == INVALID_THREAD_HANDLE)
         return;
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_stop = true;
      }
      m_wakeUp.notify_all();
      ThreadJoin(m_thread);
      m_thread = INVALID_THREAD_HANDLE;
   }

   bool stopping() const { return m_stop.load(); }
   std::mutex &lock() { return m_lock; }
   void wakeUp() { m_wakeUp.notify_all(); }

   // With lock() held by guard: waits up to ms for ready() or a stop.
   template <typename Ready> void waitFor(std::unique_lock<std::mutex> &guard, uint32_t ms, Ready ready)
   {
      m_wakeUp.wait_for(guard, std::chrono::milliseconds(ms), [this, &ready]() { return m_stop.load() || ready(); });
   }
   // A pause that a stop ends early.
   void pause(uint32_t ms)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      waitFor(guard, ms, []() { return false; });
   }

 private:
   std::mutex m_lock;
   std::condition_variable m_wakeUp;
   std::atomic<bool> m_stop{false};
   THREAD m_thread = INVALID_THREAD_HANDLE;
};
