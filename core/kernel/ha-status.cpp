// Process-wide cluster status: the fenced flag and the lease manager that the
// cluster controller stores here.
#include "ha-lease.h"

#include <ovcore-kernel-ha.h>
#include <ovtext.h>

#include <atomic>

static std::atomic<bool> s_fenced{false};
static std::atomic<HALeaseManager *> s_leaseManager{nullptr};

bool HAIsFenced()
{
   return s_fenced;
}

// Latches the flag: a failed check sets it and nothing here clears it, so a later check that
// passes still returns true.
bool HACheckFence()
{
   // Loaded once, so the null test and the call use the same pointer even if HASetLeaseManager
   // runs in between.
   HALeaseManager *manager = s_leaseManager;
   if (manager != nullptr && manager->checkFence())
      s_fenced = true;
   return s_fenced;
}

void HASetFenced()
{
   s_fenced = true;
}

HALeaseManager *HAGetLeaseManager()
{
   return s_leaseManager;
}

void HASetLeaseManager(HALeaseManager *manager)
{
   s_leaseManager = manager;
}

// Without a manager the result is an empty string.
void HAGetActiveServerAddress(wchar_t *buffer, size_t size)
{
   if (size == 0)
      return;
   HALeaseManager *manager = s_leaseManager;
   if (manager == nullptr)
   {
      buffer[0] = 0;
      return;
   }
   HALeaseStatus status;
   manager->getStatus(&status);
   wcslcpy(buffer, status.holderAddress, size);
}
