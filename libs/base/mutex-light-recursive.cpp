// The sleeping side of LightRecursiveMutex: waits and wakes on its state word through futexes.
#include "ovmutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

// The word is marked as waited for before each sleep, so the holder that
// releases it wakes one sleeper; a sleeper that wakes marks it again, as it
// cannot know whether others still sleep.
void LightRecursiveMutex::waitForRelease(uint32_t state)
{
   if (state != 2)
      state = m_state.exchange(2, std::memory_order_acquire);
   while (state != 0)
   {
      syscall(SYS_futex, reinterpret_cast<uint32_t *>(&m_state), FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
      state = m_state.exchange(2, std::memory_order_acquire);
   }
}

void LightRecursiveMutex::wakeWaiter()
{
   syscall(SYS_futex, reinterpret_cast<uint32_t *>(&m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
