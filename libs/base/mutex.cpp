// Recursive mutexes over pthreads, and conditions that are set, pulsed and reset, their waits
// timed on the monotonic clock.
#include "ovmutex.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Written straight to the standard error: the log takes locks of its own.
void LockFault(const char *operation, int error)
{
   fprintf(stderr, "FATAL: %s refused (%s): a lock taken again by its holder or released by another thread\n", operation, strerror(error));
   fflush(stderr);
   abort();
}

Mutex::Mutex()
{
   pthread_mutexattr_t attr;
   pthread_mutexattr_init(&attr);
   pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
   pthread_mutex_init(&m_mutex, &attr);
   pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
   pthread_mutex_destroy(&m_mutex);
}

Condition::Condition(bool broadcast) : m_broadcast(broadcast)
{
   // Monotonic clock: waits must not stretch or shrink when the wall clock is set.
   pthread_condattr_t attr;
   pthread_condattr_init(&attr);
   pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
   pthread_cond_init(&m_cond, &attr);
   pthread_condattr_destroy(&attr);
}

Condition::~Condition()
{
   pthread_cond_destroy(&m_cond);
   pthread_mutex_destroy(&m_mutex);
}

void Condition::set()
{
   CheckLock(pthread_mutex_lock(&m_mutex), "Condition lock");
   m_isSet = true;
   m_generation++;
   if (m_broadcast)
      pthread_cond_broadcast(&m_cond);
   else
      pthread_cond_signal(&m_cond);
   CheckLock(pthread_mutex_unlock(&m_mutex), "Condition unlock");
}

void Condition::pulse()
{
   CheckLock(pthread_mutex_lock(&m_mutex), "Condition lock");
   m_generation++;
   if (m_broadcast)
      pthread_cond_broadcast(&m_cond);
   else
      pthread_cond_signal(&m_cond);
   m_isSet = false;
   CheckLock(pthread_mutex_unlock(&m_mutex), "Condition unlock");
}

void Condition::reset()
{
   CheckLock(pthread_mutex_lock(&m_mutex), "Condition lock");
   m_isSet = false;
   CheckLock(pthread_mutex_unlock(&m_mutex), "Condition unlock");
}

bool Condition::wait(uint32_t timeout)
{
   CheckLock(pthread_mutex_lock(&m_mutex), "Condition lock");
   uint64_t generation = m_generation;
   if (!m_isSet && timeout != INFINITE)
   {
      struct timespec deadline;
      clock_gettime(CLOCK_MONOTONIC, &deadline);
      deadline.tv_sec += timeout / 1000;
      deadline.tv_nsec += static_cast<long>(timeout % 1000) * 1000000L;
      if (deadline.tv_nsec >= 1000000000L)
      {
         deadline.tv_sec++;
         deadline.tv_nsec -= 1000000000L;
      }
      while (!m_isSet && generation == m_generation)
      {
         int result = pthread_cond_timedwait(&m_cond, &m_mutex, &deadline);
         if (result == ETIMEDOUT)
            break;
         CheckLock(result, "Condition timed wait");
      }
   }
   else
   {
      while (!m_isSet && generation == m_generation)
         CheckLock(pthread_cond_wait(&m_cond, &m_mutex), "Condition wait");
   }
   bool signalled = m_isSet || generation != m_generation;
   if (m_isSet && !m_broadcast)
      m_isSet = false; // automatic reset releases a single waiter
   CheckLock(pthread_mutex_unlock(&m_mutex), "Condition unlock");
   return signalled;
}
