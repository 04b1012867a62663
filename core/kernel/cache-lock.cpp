// The writer-preferring lock of the configuration and metadata caches: a writer waits for the
// readers inside to leave, new readers wait behind it, and the last to leave wakes a writer first.
#include "cache-lock.h"

void CacheLock::readLock()
{
   std::unique_lock<std::mutex> guard(m_mutex);
   m_waitingReaders++;
   m_readers.wait(guard, [this] { return m_state >= 0 && m_waitingWriters == 0; });
   m_waitingReaders--;
   m_state++;
}

void CacheLock::writeLock()
{
   std::unique_lock<std::mutex> guard(m_mutex);
   m_waitingWriters++;
   m_writers.wait(guard, [this] { return m_state == 0; });
   m_waitingWriters--;
   m_state = -1;
}

void CacheLock::unlock()
{
   std::lock_guard<std::mutex> guard(m_mutex);
   if (m_state > 0)
      m_state--;
   else
      m_state = 0;

   if (m_state != 0)
      return;
   if (m_waitingWriters > 0)
      m_writers.notify_one();
   else if (m_waitingReaders > 0)
      m_readers.notify_all();
}
