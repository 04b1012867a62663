// The cluster lease as the rest of the server sees it: the lease state and
// the status snapshot of the last lease read. The lease thread, the fence
// watchdog and the database statements that move the state are not built
// yet; until then a lease manager stays INITIALIZING, holds no lease and
// never fences.
//
// Thread-safety: the state is atomic; the snapshot is copied in and out under
// its own mutex.
#pragma once

#include <ovmutex.h>

#include <atomic>
#include <cstdint>
#include <ctime>

enum class HALeaseState : int
{
   INITIALIZING = 0,
   STANDBY = 1,
   ACTIVE = 2,
   FENCED = 3,
   STOPPED = 4
};

struct HALeaseStatus
{
   HALeaseState state;
   int64_t term;
   wchar_t holderName[64];
   wchar_t holderAddress[256];
   int64_t remainingValidity; // seconds, negative once expired
   time_t timestamp;
};

class HALeaseManager
{
 public:
   HALeaseManager();

   // Whether the node is fenced.
   bool checkFence();
   // The last snapshot with the current state.
   void getStatus(HALeaseStatus *status) const;
   HALeaseState getState() const { return m_state; }

 private:
   std::atomic<HALeaseState> m_state{HALeaseState::INITIALIZING};
   mutable FastMutex m_statusLock;
   HALeaseStatus m_status;
};
