// Reader/writer lock of the configuration and metadata caches. Writers are
// preferred: a reader waits while a writer is inside or waiting, so a steady
// stream of readers (every poll reads settings) cannot starve a change.
// Not re-entrant: a thread holding it must not take it again, in either mode.
#pragma once

#include <condition_variable>
#include <mutex>

class CacheLock
{
   std::mutex m_mutex;
   std::condition_variable m_readers;
   std::condition_variable m_writers;
   int m_state = 0; // readers inside, or -1 while a writer is inside
   int m_waitingReaders = 0;
   int m_waitingWriters = 0;

 public:
   void readLock();
   void writeLock();
   void unlock();
};

// Holds a CacheLock for one scope.
class CacheReadGuard
{
   CacheLock &m_lock;

 public:
   explicit CacheReadGuard(CacheLock &lock) : m_lock(lock) { m_lock.readLock(); }
   ~CacheReadGuard() { m_lock.unlock(); }
   CacheReadGuard(const CacheReadGuard &) = delete;
   CacheReadGuard &operator=(const CacheReadGuard &) = delete;
};

class CacheWriteGuard
{
   CacheLock &m_lock;

 public:
   explicit CacheWriteGuard(CacheLock &lock) : m_lock(lock) { m_lock.writeLock(); }
   ~CacheWriteGuard() { m_lock.unlock(); }
   CacheWriteGuard(const CacheWriteGuard &) = delete;
   CacheWriteGuard &operator=(const CacheWriteGuard &) = delete;
};
