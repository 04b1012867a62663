// The write turn of one database file: writers line up in places, the few right behind the
// holder watch for the turn, spinning, and the rest sleep until the turn comes near them.
#include "sqlite-write-turn.h"

#include <algorithm>
#include <sched.h>

// A turn is held for tens of microseconds, and waking a sleeping writer
// takes about as long again, for the waker as well. So the writers of the
// few places right behind the holder watch the turn and take it the moment
// it comes to them, while those further back sleep; a sleeper is woken when
// the turn comes that near, and so watches while the writers ahead of it
// hold the turn. With four watched places most writers that wait a few
// turns never sleep. Since the turn waits for the writer of the next place,
// a watcher yields the processor between its looks: on a busy machine the
// holder, or the writer whose place is next, may be waiting for one. A
// watcher sleeps once it has watched in vain for WATCH_TIME, several turns'
// worth, so a long transaction keeps no CPU busy; the next give wakes it
// again.
static constexpr uint64_t WATCHED_PLACES = 4;
static constexpr auto WATCH_TIME = std::chrono::microseconds(500);

static inline void PauseWhileWatching()
{
#if defined(__x86_64__) || defined(__i386__)
   __builtin_ia32_pause();
#elif defined(__aarch64__)
   asm volatile("yield");
#endif
}

// Places only grow, and the turn never passes a place still in line.
static bool Near(uint64_t place, uint64_t serving)
{
   return place - serving <= WATCHED_PLACES;
}

// Watches for the turn to come to the place; serving is left at the last
// place seen served.
bool SQLiteWriteTurn::watch(uint64_t place, uint64_t *serving)
{
   auto end = std::chrono::steady_clock::now() + WATCH_TIME;
   do
   {
      for (int i = 0; i < 64; i++)
      {
         *serving = m_serving.load(std::memory_order_acquire);
         if (*serving == place)
            return true;
         PauseWhileWatching();
      }
      sched_yield();
   } while (std::chrono::steady_clock::now() < end);
   return false;
}

// Under the mutex, whenever the sleepers or their woken marks change.
void SQLiteWriteTurn::noteNearestSleeper()
{
   uint64_t nearest = NO_SLEEPER;
   for (const Sleeper *sleeper : m_sleepers)
   {
      if (!sleeper->woken)
         nearest = std::min(nearest, sleeper->place);
   }
   m_nearestSleeper.store(nearest);
}

// Sleeps until the turn comes near the place, or the deadline; whether it
// came to the place. The sleeper is noted as nearest, if it is, before it
// looks at the turn again, and give() moves the turn before it looks at the
// nearest sleeper (both in the one order of sequentially consistent
// operations), so a turn that moved since the writer last saw it (at
// served) either shows here or finds a sleeper at least as near as this
// one, and wakes it. Until it is woken the sleeper stays in the list, so
// every later note of the nearest is no further than its place.
bool SQLiteWriteTurn::sleepOnce(uint64_t place, uint64_t served, std::chrono::steady_clock::time_point deadline)
{
   std::unique_lock<std::mutex> lock(m_mutex);
   Sleeper me(place);
   m_sleepers.push_back(&me);
   noteNearestSleeper();
   uint64_t serving = m_serving.load();
   if (serving == served && serving != place)
      me.wake.wait_until(lock, deadline, [&me] { return me.woken; });
   m_sleepers.erase(std::find(m_sleepers.begin(), m_sleepers.end(), &me));
   noteNearestSleeper();
   return m_serving.load() == place;
}

// The place is noted as left before the turn is looked at, and give()
// moves the turn before it looks for left places, so a turn that came to
// the place meanwhile is either seen here, and taken after all, or passed
// over by give(). Whether the turn was taken.
bool SQLiteWriteTurn::leave(uint64_t place)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   m_leftPlaces.push_back(place);
   m_leftCount++;
   if (m_serving.load() != place)
      return false;
   m_leftPlaces.pop_back();
   m_leftCount--;
   return true;
}

bool SQLiteWriteTurn::waitForPlace(int timeoutMs)
{
   uint64_t place = m_nextPlace.fetch_add(1);
   uint64_t serving = m_serving.load();
   if (serving == place)
      return true;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   while (true)
   {
      if ((Near(place, serving) && watch(place, &serving)) || sleepOnce(place, serving, deadline))
         return true;
      if (std::chrono::steady_clock::now() >= deadline)
         return leave(place);
      serving = m_serving.load();
   }
}

bool SQLiteWriteTurn::take(int timeoutMs)
{
   if (!waitForPlace(timeoutMs))
      return false;
   m_holder.store(std::this_thread::get_id());
   return true;
}

// Under the mutex, so that sleepers and left places stay as they are.
void SQLiteWriteTurn::wakeThoseNear()
{
   uint64_t serving = m_serving.load();
   for (Sleeper *sleeper : m_sleepers)
   {
      if (!sleeper->woken && Near(sleeper->place, serving))
      {
         sleeper->woken = true;
         sleeper->wake.notify_one();
      }
   }
   noteNearestSleeper();
}

// No writer waits at a left place to give the turn on, so it is given on
// here; only left places move the turn, and their writers are gone.
void SQLiteWriteTurn::passOver()
{
   std::lock_guard<std::mutex> lock(m_mutex);
   while (true)
   {
      uint64_t serving = m_serving.load();
      auto left = std::find(m_leftPlaces.begin(), m_leftPlaces.end(), serving);
      if (left == m_leftPlaces.end())
         break;
      m_leftPlaces.erase(left);
      m_leftCount--;
      m_serving.store(serving + 1);
   }
   wakeThoseNear();
}

// The move comes before the look at the nearest sleeper and the left
// places: a writer about to sleep or to leave either sees the turn moved or
// is noted and dealt with. Sleepers further back than the watched places
// are left asleep without the mutex; no sleeper is nearer than the nearest.
void SQLiteWriteTurn::give()
{
   // Cleared before the move, so that the next holder's thread is not overwritten.
   m_holder.store(std::thread::id());
   uint64_t serving = m_serving.fetch_add(1) + 1;
   if (m_leftCount.load() > 0 || Near(m_nearestSleeper.load(), serving))
      passOver();
}
