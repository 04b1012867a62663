// The write turn of one database file: a few waiting writers watch for it, spinning, and the
// rest sleep until a watcher's place comes free.
#include "sqlite-write-turn.h"

#include <chrono>

// A turn is held for tens of microseconds, and waking a sleeping writer
// takes about as long again, for the waker as well. So a few waiting
// writers watch the turn and take it the moment it is given, while the
// others sleep; a sleeper is woken when the turn is given with a watcher's
// place free, and so comes to watch while the next writer holds the turn.
// With four places most writers that wait a few turns never sleep. A
// watcher sleeps once it has watched in vain for WATCH_TIME, several turns'
// worth, so a long transaction keeps no CPU busy.
static constexpr int MAX_WATCHERS = 4;
static constexpr auto WATCH_TIME = std::chrono::microseconds(500);

static inline void PauseWhileWatching()
{
#if defined(__x86_64__) || defined(__i386__)
   __builtin_ia32_pause();
#elif defined(__aarch64__)
   asm volatile("yield");
#endif
}

bool SQLiteWriteTurn::tryTake()
{
   return !m_taken.load(std::memory_order_relaxed) && !m_taken.exchange(true, std::memory_order_acquire);
}

bool SQLiteWriteTurn::spinFor(std::chrono::steady_clock::duration time)
{
   auto end = std::chrono::steady_clock::now() + time;
   do
   {
      for (int i = 0; i < 64; i++)
      {
         if (tryTake())
            return true;
         PauseWhileWatching();
      }
   } while (std::chrono::steady_clock::now() < end);
   return false;
}

// Watches the turn if a watcher's place is free; whether it was taken.
bool SQLiteWriteTurn::watch()
{
   if (m_watchers.fetch_add(1) >= MAX_WATCHERS)
   {
      m_watchers--;
      return false;
   }
   bool taken = spinFor(WATCH_TIME);
   m_watchers--;
   return taken;
}

// Sleeps until woken or the deadline; whether the turn was taken. The turn
// is looked at after the sleeper is counted, under the mutex give() takes
// to wake it, so a turn given meanwhile is either seen free or wakes it.
bool SQLiteWriteTurn::sleepOnce(std::chrono::steady_clock::time_point deadline)
{
   std::unique_lock<std::mutex> lock(m_mutex);
   m_sleepers++;
   bool taken = !m_taken.exchange(true);
   if (!taken)
   {
      m_given.wait_until(lock, deadline);
      taken = tryTake();
   }
   m_sleepers--;
   return taken;
}

bool SQLiteWriteTurn::take(int timeoutMs)
{
   if (tryTake())
      return true;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   while (true)
   {
      if (watch() || sleepOnce(deadline))
         return true;
      if (std::chrono::steady_clock::now() >= deadline)
         return false;
   }
}

void SQLiteWriteTurn::wakeOne()
{
   std::lock_guard<std::mutex> lock(m_mutex);
   m_given.notify_one();
}

// The store comes before the look at the sleepers: a writer about to sleep
// either sees the turn free or is counted and woken.
void SQLiteWriteTurn::give()
{
   m_taken.store(false);
   if (m_sleepers.load() > 0 && m_watchers.load() < MAX_WATCHERS)
      wakeOne();
}
