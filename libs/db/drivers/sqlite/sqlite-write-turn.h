// Write transactions of this process on one database file take turns on a
// lock of the process before they ask for SQLite's: SQLite's busy handler
// sleeps a millisecond and longer while the file's lock may already be
// free, so under many writers most of a write's time went to those sleeps.
// Writers of other processes still meet the busy handler.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class SQLiteWriteTurn
{
 public:
   // The turn shared by the connections of this process to the file; a
   // connection to a temporary or in-memory database has one of its own.
   static std::shared_ptr<SQLiteWriteTurn> ofFile(const char *path);

   // Not tied to a thread: a transaction may end on another thread than
   // the one that began it.
   bool take(int timeoutMs);
   void give();

 private:
   std::atomic<bool> m_taken{false};
   std::mutex m_mutex;
   std::condition_variable m_given;
   int m_sleepers = 0;

   bool tryTake();
   bool spinFor();
};
