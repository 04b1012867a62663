// Write transactions of this process on one database file take turns on a
// lock of the process before they ask for SQLite's: SQLite's busy handler
// sleeps a millisecond and longer while the file's lock may already be
// free, so under many writers most of a write's time went to those sleeps.
// Writers of other processes still meet the busy handler.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class SQLiteWriteTurn
{
 public:
   // Not tied to a thread: a transaction may end on another thread than
   // the one that began it.
   bool take(int timeoutMs);
   void give();

 private:
   std::atomic<bool> m_taken{false};
   std::atomic<int> m_watchers{0};
   std::atomic<int> m_sleepers{0};
   std::mutex m_mutex;
   std::condition_variable m_given;

   bool tryTake();
   bool spinFor(std::chrono::steady_clock::duration time);
   bool watch();
   bool sleepOnce(std::chrono::steady_clock::time_point deadline);
   void wakeOne();
};
