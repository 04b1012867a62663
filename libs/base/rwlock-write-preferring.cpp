#include "ovmutex.h"

WritePreferringRWLock::~WritePreferringRWLock()
{
   pthread_cond_destroy(&m_writerCanEnter);
   pthread_cond_destroy(&m_readerCanEnter);
   pthread_mutex_destroy(&m_mutex);
}

void WritePreferringRWLock::readLock()
{
   pthread_mutex_lock(&m_mutex);
   while (m_writer || m_waitingWriters > 0)
      pthread_cond_wait(&m_readerCanEnter, &m_mutex);
   m_readers++;
   pthread_mutex_unlock(&m_mutex);
}

void WritePreferringRWLock::writeLock()
{
   pthread_mutex_lock(&m_mutex);
   m_waitingWriters++;
   while (m_writer || m_readers > 0)
      pthread_cond_wait(&m_writerCanEnter, &m_mutex);
   m_waitingWriters--;
   m_writer = true;
   pthread_mutex_unlock(&m_mutex);
}

void WritePreferringRWLock::unlock()
{
   pthread_mutex_lock(&m_mutex);
   if (m_writer)
   {
      m_writer = false;
      if (m_waitingWriters > 0)
         pthread_cond_signal(&m_writerCanEnter);
      else
         pthread_cond_broadcast(&m_readerCanEnter);
   }
   else if (--m_readers == 0 && m_waitingWriters > 0)
   {
      pthread_cond_signal(&m_writerCanEnter);
   }
   pthread_mutex_unlock(&m_mutex);
}
