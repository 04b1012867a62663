// The policy's reader/writer lock with writers first: std::shared_mutex and
// the C library's reader/writer lock promise no preference, and an edit of
// the policy must not starve behind a steady stream of events.
#include "ovcore-events-policy.h"

#include <cassert>

// Which lock the thread holds, so that a debug build catches a nested
// request, which would block for ever once a writer waits.
static thread_local const EventPolicyLock *t_heldLock = nullptr;

EventPolicyLock::EventPolicyLock()
{
   pthread_mutex_init(&m_mutex, nullptr);
   pthread_cond_init(&m_readersCanGo, nullptr);
   pthread_cond_init(&m_writerCanGo, nullptr);
}

EventPolicyLock::~EventPolicyLock()
{
   pthread_cond_destroy(&m_writerCanGo);
   pthread_cond_destroy(&m_readersCanGo);
   pthread_mutex_destroy(&m_mutex);
}

void EventPolicyLock::readLock()
{
   assert(t_heldLock != this);
   pthread_mutex_lock(&m_mutex);
   while ((m_holders < 0) || (m_waitingWriters > 0))
   {
      m_waitingReaders++;
      pthread_cond_wait(&m_readersCanGo, &m_mutex);
      m_waitingReaders--;
   }
   m_holders++;
   pthread_mutex_unlock(&m_mutex);
   t_heldLock = this;
}

void EventPolicyLock::writeLock()
{
   assert(t_heldLock != this);
   pthread_mutex_lock(&m_mutex);
   while (m_holders != 0)
   {
      m_waitingWriters++;
      pthread_cond_wait(&m_writerCanGo, &m_mutex);
      m_waitingWriters--;
   }
   m_holders = -1;
   m_writer = pthread_self();
   pthread_mutex_unlock(&m_mutex);
   t_heldLock = this;
}

void EventPolicyLock::unlock()
{
   assert(t_heldLock == this);
   t_heldLock = nullptr;
   pthread_mutex_lock(&m_mutex);
   if (m_holders > 0)
   {
      m_holders--;
   }
   else
   {
      m_holders = 0;
      m_writer = pthread_t();
   }
   if (m_waitingWriters > 0)
   {
      if (m_holders == 0)
         pthread_cond_signal(&m_writerCanGo);
   }
   else if (m_waitingReaders > 0)
   {
      pthread_cond_broadcast(&m_readersCanGo);
   }
   pthread_mutex_unlock(&m_mutex);
}
