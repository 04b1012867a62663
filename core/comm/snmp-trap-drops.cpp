// The counts of the traps the server lost: on the way in, and rows of the
// trap log the database refused.
#include "snmp-trap-drops.h"

#include "ovcore-comm-traffic.h"

#include <atomic>

static std::atomic<uint64_t> s_droppedByKernel{0};
static std::atomic<uint64_t> s_droppedAtHandOff{0};
static std::atomic<uint64_t> s_refusedByDatabase{0};

void CountTrapsDroppedByKernel(uint64_t count)
{
   s_droppedByKernel.fetch_add(count, std::memory_order_relaxed);
}

void CountTrapsDroppedAtHandOff(uint64_t count)
{
   s_droppedAtHandOff.fetch_add(count, std::memory_order_relaxed);
}

uint64_t GetTrapsDroppedByKernel()
{
   return s_droppedByKernel.load(std::memory_order_relaxed);
}

uint64_t GetTrapsDroppedAtHandOff()
{
   return s_droppedAtHandOff.load(std::memory_order_relaxed);
}

void CountTrapsRefusedByDatabase()
{
   s_refusedByDatabase.fetch_add(1, std::memory_order_relaxed);
}

uint64_t GetDroppedSnmpTrapCount()
{
   return GetTrapsDroppedByKernel() + GetTrapsDroppedAtHandOff() + s_refusedByDatabase.load(std::memory_order_relaxed);
}
