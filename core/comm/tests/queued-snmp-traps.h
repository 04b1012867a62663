// Collects what reaches the trap receiver's queue until count traps have
// arrived or the time runs out.
#pragma once

#include "wait-until.h"

#include <ovcore-comm-snmp-traps.h>

#include <vector>

inline std::vector<QueuedSnmpTrap> WaitForQueuedSnmpTraps(size_t count, uint32_t timeoutMs = 3000)
{
   std::vector<QueuedSnmpTrap> traps;
   WaitUntil(
       [&]
       {
          for (auto &t : TakeQueuedSnmpTraps())
             traps.push_back(std::move(t));
          return traps.size() >= count;
       },
       timeoutMs);
   return traps;
}
