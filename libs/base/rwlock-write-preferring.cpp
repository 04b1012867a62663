// Read-write lock whose waiting writer keeps new readers out.
#include "ovmutex.h"

WritePreferringRWLock::WritePreferringRWLock()
{
   pthread_rwlockattr_t attr;
   pthread_rwlockattr_init(&attr);
   pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
   pthread_rwlock_init(&m_lock, &attr);
   pthread_rwlockattr_destroy(&attr);
}
