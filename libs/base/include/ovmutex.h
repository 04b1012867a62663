// Locking primitives. Mutex is recursive because many registries call back
// into themselves while holding their lock; FastMutex is the non-recursive
// form for short critical sections on hot paths.
//
// A lock or unlock the system refuses is a programming fault (a thread
// taking again a lock it holds that does not nest, or releasing one it does
// not hold): every build ends the process with a message naming it, as
// going on would run the critical section unguarded or corrupt the lock.
#pragma once

#include "ovtypes.h"
#include <atomic>
#include <cerrno>
#include <pthread.h>

// Prints which operation the system refused and why, then aborts.
[[noreturn]] void LockFault(const char *operation, int error);

// For the results of the system's lock calls: zero is success.
inline void CheckLock(int result, const char *operation)
{
   if (result != 0)
      LockFault(operation, result);
}

class Mutex
{
   pthread_mutex_t m_mutex;

public:
   Mutex();
   ~Mutex();
   Mutex(const Mutex &) = delete;
   Mutex &operator=(const Mutex &) = delete;

   void lock() { CheckLock(pthread_mutex_lock(&m_mutex), "Mutex lock"); }
   bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }
   void unlock() { CheckLock(pthread_mutex_unlock(&m_mutex), "Mutex unlock"); }
   pthread_mutex_t *handle() { return &m_mutex; }
};

// Error-checking, so that a thread taking it twice is told rather than left
// waiting for itself.
class FastMutex
{
   pthread_mutex_t m_mutex = PTHREAD_ERRORCHECK_MUTEX_INITIALIZER_NP;

public:
   FastMutex() = default;
   ~FastMutex() { pthread_mutex_destroy(&m_mutex); }
   FastMutex(const FastMutex &) = delete;
   FastMutex &operator=(const FastMutex &) = delete;

   void lock() { CheckLock(pthread_mutex_lock(&m_mutex), "FastMutex lock"); }
   bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }
   void unlock() { CheckLock(pthread_mutex_unlock(&m_mutex), "FastMutex unlock"); }
   pthread_mutex_t *handle() { return &m_mutex; }
};

// A recursive mutex for locks taken on every read of a hot structure (an
// object's custom attributes): taking and releasing it without contention
// costs a compare-and-swap and an exchange, where the system's recursive
// mutex costs several times that. Waiters sleep on a futex word: 0 free,
// 1 held, 2 held with waiters.
class LightRecursiveMutex
{
   std::atomic<uint32_t> m_state{0};
   std::atomic<pthread_t> m_owner{0};
   uint32_t m_depth = 0; // read and written only by the owner

   void waitForRelease(uint32_t state);
   void wakeWaiter();

 public:
   LightRecursiveMutex() = default;
   LightRecursiveMutex(const LightRecursiveMutex &) = delete;
   LightRecursiveMutex &operator=(const LightRecursiveMutex &) = delete;

   void lock()
   {
      pthread_t self = pthread_self();
      // Only this thread ever stores its own id, so the answer is exact.
      if (m_owner.load(std::memory_order_relaxed) == self)
      {
         m_depth++;
         return;
      }
      uint32_t state = 0;
      if (!m_state.compare_exchange_strong(state, 1, std::memory_order_acquire, std::memory_order_relaxed))
         waitForRelease(state);
      m_owner.store(self, std::memory_order_relaxed);
      m_depth = 1;
   }

   bool tryLock()
   {
      pthread_t self = pthread_self();
      if (m_owner.load(std::memory_order_relaxed) == self)
      {
         m_depth++;
         return true;
      }
      uint32_t state = 0;
      if (!m_state.compare_exchange_strong(state, 1, std::memory_order_acquire, std::memory_order_relaxed))
         return false;
      m_owner.store(self, std::memory_order_relaxed);
      m_depth = 1;
      return true;
   }

   void unlock()
   {
      if (m_owner.load(std::memory_order_relaxed) != pthread_self())
         LockFault("LightRecursiveMutex unlock", EPERM);
      if (--m_depth != 0)
         return;
      m_owner.store(0, std::memory_order_relaxed);
      if (m_state.exchange(0, std::memory_order_release) == 2)
         wakeWaiter();
   }
};

// Scoped lock for any of the mutex classes.
template <typename M> class LockGuardT
{
   M &m_mutex;

public:
   explicit LockGuardT(M &m) : m_mutex(m) { m_mutex.lock(); }
   ~LockGuardT() { m_mutex.unlock(); }
   LockGuardT(const LockGuardT &) = delete;
   LockGuardT &operator=(const LockGuardT &) = delete;
};
using LockGuard = LockGuardT<Mutex>;
using FastLockGuard = LockGuardT<FastMutex>;
using LightLockGuard = LockGuardT<LightRecursiveMutex>;

class RWLock
{
   pthread_rwlock_t m_lock = PTHREAD_RWLOCK_INITIALIZER;

public:
   RWLock() = default;
   ~RWLock() { pthread_rwlock_destroy(&m_lock); }
   RWLock(const RWLock &) = delete;
   RWLock &operator=(const RWLock &) = delete;

   void readLock() { CheckLock(pthread_rwlock_rdlock(&m_lock), "RWLock read lock"); }
   void writeLock() { CheckLock(pthread_rwlock_wrlock(&m_lock), "RWLock write lock"); }
   void unlock() { CheckLock(pthread_rwlock_unlock(&m_lock), "RWLock unlock"); }
};

// Reader/writer lock where writers go first (the system's lock in its
// writer-preferring mode; RWLock lets readers go first): a reader waits while
// a writer holds the lock or any writer waits for it. Releasing the last
// reader wakes a waiting writer; releasing a writer hands over to the next
// waiting writer if there is one, otherwise to the waiting readers. Not
// recursive: a thread that holds a reader lock and asks for it again waits
// behind any waiting writer, which waits for that thread.
class WritePreferringRWLock
{
   pthread_rwlock_t m_lock;

public:
   WritePreferringRWLock();
   ~WritePreferringRWLock() { pthread_rwlock_destroy(&m_lock); }
   WritePreferringRWLock(const WritePreferringRWLock &) = delete;
   WritePreferringRWLock &operator=(const WritePreferringRWLock &) = delete;

   void readLock() { CheckLock(pthread_rwlock_rdlock(&m_lock), "WritePreferringRWLock read lock"); }
   void writeLock() { CheckLock(pthread_rwlock_wrlock(&m_lock), "WritePreferringRWLock write lock"); }
   void unlock() { CheckLock(pthread_rwlock_unlock(&m_lock), "WritePreferringRWLock unlock"); }
};

// Event-style condition: set() wakes waiters; a manual-reset condition stays
// signalled until reset(), an automatic one releases a single waiter.
class Condition
{
   pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
   pthread_cond_t m_cond;
   bool m_broadcast;
   bool m_isSet = false;
   uint64_t m_generation = 0; // advanced by every set() and pulse()

public:
   explicit Condition(bool broadcast);
   ~Condition();
   Condition(const Condition &) = delete;
   Condition &operator=(const Condition &) = delete;

   void set();
   void pulse(); // wakes current waiters without staying signalled
   void reset();
   // Waits at most timeout milliseconds (UINT32_MAX = forever); true when signalled.
   bool wait(uint32_t timeout = UINT32_MAX);
   bool isSet() const { return m_isSet; }
};

#define INFINITE UINT32_MAX
