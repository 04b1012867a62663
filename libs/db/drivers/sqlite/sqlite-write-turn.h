// Write transactions of this process on one database file take turns on a
// lock of the process before they ask for SQLite's: SQLite's busy handler
// sleeps a millisecond and longer while the file's lock may already be
// free, so under many writers most of a write's time went to those sleeps.
// Writers of other processes still meet the busy handler.
//
// Writers get the turn in the order they came: each takes the next place in
// line, and the turn passes from place to place, so writers that stream
// transactions cannot keep one that waits behind them out until its wait
// runs out. A writer whose wait ran out leaves its place, which the turn
// then passes over.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class SQLiteWriteTurn
{
 public:
   // Not tied to a thread: a transaction may end on another thread than
   // the one that began it.
   bool take(int timeoutMs);
   void give();
   // Whether the turn was taken by the calling thread and not yet given.
   bool heldByCallingThread() const { return m_holder.load() == std::this_thread::get_id(); }

 private:
   // A writer asleep until the turn comes near its place.
   struct Sleeper
   {
      explicit Sleeper(uint64_t p) : place(p) {}

      uint64_t place;
      bool woken = false;
      std::condition_variable wake;
   };

   std::atomic<uint64_t> m_nextPlace{0};
   std::atomic<uint64_t> m_serving{0}; // the place whose turn it is
   std::atomic<std::thread::id> m_holder{};
   // Read without the mutex by give(), written under it: the place of the
   // nearest sleeper not yet woken (without one NO_SLEEPER, a place the turn
   // never comes near) and the count of left places.
   static constexpr uint64_t NO_SLEEPER = UINT64_MAX;
   std::atomic<uint64_t> m_nearestSleeper{NO_SLEEPER};
   std::atomic<int> m_leftCount{0};
   std::mutex m_mutex;
   std::vector<Sleeper *> m_sleepers;
   std::vector<uint64_t> m_leftPlaces; // of writers that gave up waiting

   bool waitForPlace(int timeoutMs);
   bool watch(uint64_t place, uint64_t *serving);
   bool sleepOnce(uint64_t place, uint64_t serving, std::chrono::steady_clock::time_point deadline);
   bool leave(uint64_t place);
   void passOver();
   void wakeThoseNear();
   void noteNearestSleeper();
};
