// The policy's reader/writer lock with writers first: std::shared_mutex and
// the C library's reader/writer lock promise no preference, and an edit of
// the policy must not starve behind a steady stream of events.
//
// Every event takes it as a reader, on every processing thread, so a reader
// passes on two atomic operations on its own stripe of the reader count
// while no writer wants it; the mutex and the condition variables are for
// writers and the readers that meet one. Writers announce themselves in
// m_writersWanting before they wait for the readers to leave, and a reader
// that finds one announced steps back and waits until no writer wants the
// lock (all counter operations are sequentially consistent, a reader's
// leaving by a fence: of a reader's entry or exit and a writer's
// announcement, the later one sees the earlier).
#include "ovcore-events-policy.h"

// Which lock the thread holds, so that every build catches a nested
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

bool EventPolicyLock::tryEnterAsReader()
{
   if (m_writersWanting.load() != 0)
      return false;
   m_readers.add(1);
   if (m_writersWanting.load() == 0)
      return true;
   leaveAsReader();
   return false;
}

// A reader that leaves none behind wakes a writer that waits for the
// readers; of several leaving at once, at least the last one sees none.
void EventPolicyLock::leaveAsReader()
{
   m_readers.add(-1, std::memory_order_release);
   std::atomic_thread_fence(std::memory_order_seq_cst);
   if ((m_writersWanting.load() != 0) && m_readers.allZero())
   {
      CheckLock(pthread_mutex_lock(&m_mutex), "EventPolicyLock mutex lock");
      pthread_cond_signal(&m_writerCanGo);
      CheckLock(pthread_mutex_unlock(&m_mutex), "EventPolicyLock mutex unlock");
   }
}

void EventPolicyLock::readLock()
{
   if (t_heldLock == this)
      LockFault("EventPolicyLock read lock", EDEADLK);
   if (!tryEnterAsReader())
   {
      CheckLock(pthread_mutex_lock(&m_mutex), "EventPolicyLock mutex lock");
      // Writers announce themselves under the mutex, so none can between
      // this check and the entry.
      while (m_writersWanting.load() != 0)
         CheckLock(pthread_cond_wait(&m_readersCanGo, &m_mutex), "EventPolicyLock wait");
      m_readers.add(1);
      CheckLock(pthread_mutex_unlock(&m_mutex), "EventPolicyLock mutex unlock");
   }
   t_heldLock = this;
}

void EventPolicyLock::writeLock()
{
   if (t_heldLock == this)
      LockFault("EventPolicyLock write lock", EDEADLK);
   CheckLock(pthread_mutex_lock(&m_mutex), "EventPolicyLock mutex lock");
   m_writersWanting.fetch_add(1);
   while (m_writerInside.load() || !m_readers.allZero())
      CheckLock(pthread_cond_wait(&m_writerCanGo, &m_mutex), "EventPolicyLock wait");
   m_writerInside = true;
   CheckLock(pthread_mutex_unlock(&m_mutex), "EventPolicyLock mutex unlock");
   t_heldLock = this;
}

void EventPolicyLock::unlock()
{
   if (t_heldLock != this)
      LockFault("EventPolicyLock unlock", EPERM);
   t_heldLock = nullptr;
   // While a writer is inside no reader is: the caller is that writer.
   if (!m_writerInside.load())
   {
      leaveAsReader();
      return;
   }
   CheckLock(pthread_mutex_lock(&m_mutex), "EventPolicyLock mutex lock");
   m_writerInside = false;
   if (m_writersWanting.fetch_sub(1) > 1)
      pthread_cond_signal(&m_writerCanGo);
   else
      pthread_cond_broadcast(&m_readersCanGo);
   CheckLock(pthread_mutex_unlock(&m_mutex), "EventPolicyLock mutex unlock");
}
