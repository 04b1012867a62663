// The reader and writer steps shared by the two-copy indexes (the ordered
// index and the hash index). A copy (Head) has a reader count (striped, see
// ovcore-kernel-index-readers.h) and an atomic writerLock counter; the active copy
// is reached through one atomic pointer.
//
// All counter operations are sequentially consistent: a writer that saw no
// reader in the old copy after flagging it is certain to be seen by any
// reader that enters later, which then backs off.
#pragma once

#include <ovthread.h>

#include <atomic>
#include <thread>

// Enters the active copy; leave with head->readers.leave().
template <typename Head> Head *EnterActiveCopy(const std::atomic<Head *> &active)
{
   while (true)
   {
      Head *head = active.load();
      head->readers.enter();
      if (head->writerLock.load() == 0 && active.load() == head)
         return head;
      head->readers.leave();
   }
}

// Makes the standby copy active and waits until the last reader has left the
// copy that was active, which becomes the standby, flagged as being caught
// up; the writer clears the flag with standby->writerLock.fetch_sub(1).
template <typename Head> void SwapCopiesAndWait(std::atomic<Head *> &active, Head *&standby)
{
   // Most readers leave within microseconds, so a few yields come before
   // the 10 ms sleeps.
   constexpr int spinsBeforeSleep = 64;
   standby = active.exchange(standby);
   standby->writerLock.fetch_add(1);
   for (int spins = 0; !standby->readers.isEmpty(); spins++)
   {
      if (spins < spinsBeforeSleep)
         std::this_thread::yield();
      else
         ThreadSleepMs(10);
   }
}
